#pragma once
// What the results on screen are called where they are copied.

#include <QString>

namespace fw::desk {

// The name a series copied to the Multigraph window carries: the logger's description, else its
// registration number, each without surrounding blanks; empty when it has neither (the window
// then names it after the temperature log).
QString seriesName(const QString& description, const QString& registration);

} // namespace fw::desk
