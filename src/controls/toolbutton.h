#pragma once

#include <QToolButton>

// A tool button of 360 x 330 twips showing a picture of the stock set. Its help text
// is also its tooltip and its accessible name.
class ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget* parent = nullptr);

    int stockPicture() const { return stockPicture_; }
    void setStockPicture(int number);

    QString helpText() const;
    void setHelpText(const QString& text);

private:
    int stockPicture_ = 0;
};
