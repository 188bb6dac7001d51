// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Window services that several windows share.

#include <QPoint>
#include <QSize>

#include <initializer_list>

class ElasticPanel;
class QWidget;

// Where a window of the given size sits in the middle of a screen of the given size:
// half the screen less half the window, so a window larger than the screen overhangs
// it equally on both sides.
QPoint CenteredPosition(QSize screen, QSize window);

// Puts the window in the middle of its screen: top first, then left.
void CenterForm(QWidget* window);

// Keeps the window above all others without moving, resizing or activating it; a
// hidden window is shown.
void KeepOnTop(QWidget* window);

// Shows the control's help text in the window's status line. An empty help text
// leaves the status line as it was.
void ShowTagHelp(ElasticPanel* statusLine, QWidget* control);

// Sets the keyboard order of the window's controls: Tab walks them as listed.
void SetTabOrder(std::initializer_list<QWidget*> controls);
