#pragma once
// MemoryUsageDialog: the "Memory Usage" window, where the memory structure (which description
// fields a logger's user memory holds, in which order and how long) is edited: one line per
// slot, the string form to copy out or paste in, the "Default 2" structure, and Save, which
// stores the structure in the settings (it shapes the description panel at the next start).
//
// A structure that would reach user memory byte 448 (where the stored offset lives) is
// refused at Save with the limit, and the window stays open to shorten it.

#include "thermochron/description_slots.h"

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace fw {
class IniFile;
}

namespace fw::app {

class MemoryUsageDialog : public QDialog {
    Q_OBJECT
public:
    // Input box (title, prompt, default text): the text entered, nullopt when cancelled.
    using TextAsk = std::function<std::optional<QString>(
        const QString& title, const QString& prompt, const QString& text)>;
    // An error message.
    using Tell = std::function<void(const QString& text)>;

    MemoryUsageDialog(const DescriptionSlots& structure, IniFile* settings, TextAsk ask, Tell tell,
                      QWidget* parent = nullptr);

    const DescriptionSlots& structure() const { return slots_; }
    // The window's buttons.
    void makeString();
    void loadFromString();
    void loadDefault2();
    // True when the structure was stored (and the window closed).
    bool save();

    static constexpr int MaxTextLength = 208;

private:
    struct Line {
        QCheckBox* use;
        QCheckBox* print;
        QLineEdit* title;
        QComboBox* type;
        QSpinBox* length;
        QLineEdit* field;
        QCheckBox* customer;
    };
    void fillLines();
    void copyLines();

    DescriptionSlots slots_;
    IniFile* settings_;
    TextAsk ask_;
    Tell tell_;
    std::array<Line, DescriptionSlots::SlotCount> lines_{};
};

} // namespace fw::app
