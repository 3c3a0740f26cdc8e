#pragma once

#include <QString>

// True when Text is not empty and holds only the digits 0 to 9 and dots.
bool IsDigitsAndDots(const QString& Text);
