#include "base/logging.h"

Q_LOGGING_CATEGORY(lcHandOver, "flickbin.handover", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBook, "flickbin.book", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMessages, "flickbin.messages", QtInfoMsg)
