// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The movie book's file as the book window meets it: what opening it finds, and the
// texts the book tells the user about it. No window here: the book shows the texts.

#include "book/movielist.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What opening the movie list file found.
struct OpenedBook
{
    struct Message
    {
        enum class Kind { Notice, Warning };
        Kind kind;
        QString text;
    };

    // Every entry read, those beyond the shown ones included.
    QList<MovieEntry> entries;
    // The part of the file after the point where reading stopped, kept as it is.
    QByteArray tail;
    // The file exists but could not be read, or is not the user's own file: saving
    // what little was read would lose it.
    bool readOnly = false;
    QString readOnlyReason;
    // What the user is told, in order.
    QList<Message> messages;
};

// Reads the file, or creates it empty when it is missing (never through a link that
// appeared meanwhile). `shownSlots` is how many entries the book shows.
OpenedBook OpenBookFile(const QString& path, int shownSlots);

QString BookFullText(int slots);
QString LineBreakText(const QString& shownName);
QString ReadOnlyBookText(const QString& path, const QString& reason);
// A failed save: at closing, the last chance; else while the book stays open.
QString BookSaveFailedText(const QString& path, const QString& error, bool closing);
