/*
 * Picks a series name from the trimmed description, else the trimmed registration.
 */
#include "desk/record_choices.h"

namespace fw::desk {

QString seriesName(const QString& description, const QString& registration) {
    const QString described = description.trimmed();
    return described.isEmpty() ? registration.trimmed() : described;
}

} // namespace fw::desk
