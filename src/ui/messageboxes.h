#pragma once

// The program's message boxes: modal windows over the middle of their parent.

class MessageBoxes;

MessageBoxes& WindowMessageBoxes();
