/*
 * Checks missions and writes them to the logger on the reader through ReaderEngine and
 * MissionWriter, reporting each step through statusChanged. refusal holds the early checks that a
 * caller runs before anything changes. start stores the request, checks the logger, appends the
 * bulk counter to the first description, writes, and records the outcome in lastWrite_ and
 * insert_. The counter advances only after a successful write, and insert_.justProgrammed keeps
 * programsEachInsert from writing the same logger again. The other methods are queries on the
 * session and insert state, plus parsing of a new counter value.
 */
#include "desk/mission_programmer.h"

#include "core/ini_file.h"
#include "core/translate.h"
#include "desk/insert_flow.h"
#include "desk/results_session.h"
#include "reader/mission_record.h"
#include "reader/reader_engine.h"
#include "thermochron/models.h"
#include "thermochron/status_decoding.h"

#include <algorithm>

namespace fw::desk {

namespace {

QString text(const char* english, const char* key) {
    return QString::fromStdString(translate(english, key));
}

} // namespace

MissionProgrammer::MissionProgrammer(ReaderEngine& engine, ResultsSession& session,
                                     InsertFlow& insert, QObject* parent)
    : QObject(parent), engine_(engine), session_(session), insert_(insert) {}

std::string MissionProgrammer::refusal(const MissionRequest& request,
                                       const std::vector<std::string>& texts) const {
    // texts must not be empty; its first entry is the slot 1 description.
    if (texts.front() == "Unknown")
        return translate("Please enter a description of where the logger is located",
                         "RSEnterDescription");
    const int code = getType(engine_.images);
    // A start on alarm is accepted only for the large family.
    if (request.delayType == DelayType::OnAlarm && !isLargeFamily(code))
        return translate("Delay feature not supported by this model.", "RSNotSupported");
    return {};
}

std::optional<std::string> MissionProgrammer::start(const MissionRequest& request,
                                                    std::vector<std::string> texts, double now,
                                                    IniFile* settings) {
    // The settings are saved even when the checks below then refuse the write.
    if (settings) {
        storeMissionSettings(*settings, request);
        settings->save();
    }
    const auto& rom = engine_.family().rom(engine_.images);
    // ROM bytes 1 to 4 all being zero is taken to mean that no logger is on the reader.
    if (rom[1] == 0 && rom[2] == 0 && rom[3] == 0 && rom[4] == 0)
        return translate("There is no button to be programmed.", "RSNoButton");
    // checkMission's text becomes the refusal; nothing has been written at this point.
    if (std::string why = checkMission(request, getType(engine_.images), now); !why.empty())
        return why;
    const bool bulk = bulk_;
    if (bulk) {
        // With bulk on and bulkCount_ at 7, the description "Freezer" is written as "Freezer 7".
        texts.front() += ' ';
        texts.front() += std::to_string(bulkCount_);
    }

    emit statusChanged(text("Writing mission", "RSWritingMission"));
    MissionWriter writer(engine_);
    writer.onStoringDescriptions = [this] {
        emit statusChanged(text("Storing description", "RSStoringDescription"));
    };
    const WriteOutcome o =
        writer.program(missionSettings(request, now),
                       MissionWriter::packDescriptions(session_.descriptions(), texts));
    // This is set whether or not the write succeeded, so programsEachInsert waits until the logger
    // is put on again.
    insert_.justProgrammed = true;
    lastWrite_ = o;
    // The recorder, when there is one, notes only successful starts.
    if (insert_.recorder && o.ok)
        insert_.recorder->missionStarted(
            missionRecord(engine_.thermochronId(), session_.descriptions(), texts));
    if (o.ok) {
        if (bulk) ++bulkCount_;
        emit statusChanged(text("Done", "RSDone"));
    } else {
        emit statusChanged(QString::fromStdString(o.message));
    }
    // nullopt is returned even after a failed write; the failure shows in lastWrite() and on the
    // status line.
    return std::nullopt;
}

void MissionProgrammer::writeOffset(double offsetC) {
    MissionWriter writer(engine_);
    lastWrite_ = writer.writeOffset(offsetC);
    emit statusChanged(QString::fromStdString(lastWrite_.message));
}

bool MissionProgrammer::loggerOnReader() const {
    return insert_.deviceMode == 2 && !session_.readingFile;
}

bool MissionProgrammer::offsetMayBeSet() const {
    return session_.options().offsetAllowed && loggerOnReader();
}

int MissionProgrammer::unsavedReadings() const {
    // Readings are counted as lost only when the mission on the logger differs from the last saved
    // one.
    if (session_.missionKey() == session_.savedMission) return 0;
    // A rolled-over log holds its capacity.
    const DecodedStatus s = summarizeStatus(engine_.images);
    // The capacity comes from the large-log table for the DS1922 family, and from the model's
    // mission ranges otherwise. The count is clamped to that capacity, so a count of 5000 with a
    // capacity of 2048 gives 2048.
    const int capacity = s.family == FamilyDS1922
                             ? largeLogCapacity(s.modelCode, s.highResolution)
                             : missionRanges(s.modelCode).logSize(false, false);
    return std::max(0, std::min<int>(s.missionCount, capacity));
}

bool MissionProgrammer::programsEachInsert(bool startEnabled) const {
    return bulk_ && startEnabled && !insert_.justProgrammed;
}

bool MissionProgrammer::setBulkCount(const QString& answer) {
    const QString digits = answer.trimmed();
    if (digits.isEmpty()) return false;
    // Only ASCII digits pass, so a sign or a decimal point is rejected before toInt.
    for (const QChar c : digits)
        if (c < '0' || c > '9') return false;
    bool ok = false;
    const int n = digits.toInt(&ok);
    // toInt fails for a value beyond the int range, and the counter is then kept.
    if (ok) bulkCount_ = n;
    return ok;
}

} // namespace fw::desk
