// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The tool buttons' picture set, drawn as vector shapes so that it is sharp at any
// size and screen scale.

#include <QIcon>

// Picture numbers of the set.
enum class StockPicture : int {
    Add = 1,
    Delete = 2,
    Help = 3,
    Open = 5,
    Print = 7,
    Exit = 8,
    BubbleHelp = 13,
    View = 25,
    Colours = 27,
    Book = 32,
};

// The picture as an icon; a number outside the set gives a null icon.
QIcon StockPictureIcon(StockPicture picture);

// The program's icons: a monitor with a blue screen, and a marbled notebook with a
// blank label.
QIcon ProgramIcon();
QIcon BookIcon();

// The video window's play bar: the play and stop arrows and the menu button.
enum class PlayBarPicture { Play, Stop, Menu };
QIcon PlayBarIcon(PlayBarPicture picture);
