/*
 * Registers one loaded results file in the results database. It takes the logger's registration
 * from the memory image and reads the description slots from user memory to build the mission
 * record and usage fields. It then hands the file name, the readings in °C and the filed mission
 * to saveFile in one call.
 */
#include "store/database_commands.h"

#include "core/registration.h"
#include "store/database_recorder.h"
#include "store/results_database.h"
#include "thermochron/conversion.h"

namespace fw {

int registerResultsFile(ResultsDatabase& database, const std::string& fileName,
                        const LoadedResults& loaded) {
    const ThermochronImages& images = loaded.images();
    const bool big = images.familyCode == FamilyDS1922;
    const std::string registration = imageRegistration(images);
    DescriptionSlots slots;
    // A memory structure that does not parse falls back to the default slots, so the descriptions
    // are still read, in the default layout.
    if (!slots.stringToSlots(loaded.options().memoryStructure)) slots = DescriptionSlots();
    std::span<const uint8_t> memory = big ? std::span<const uint8_t>(images.ds1922.ramPages)
                                          : std::span<const uint8_t>(images.ds1921.ramPages);
    // The slots read only the first UserMemoryLimit bytes of RAM, taken from the DS1922 image for
    // that family and from the DS1921 image otherwise.
    slots.processAll(memory.first(DescriptionSlots::UserMemoryLimit));
    std::vector<std::string> texts;
    // Slots are numbered from 1.
    for (int n = 1; n <= slots.numberSlots(); ++n)
        texts.push_back(slots.slot(n).currentValue);
    const MissionRecord record = missionRecord(registration, slots, texts);
    const UsageFields fields = database.usageFields(record);
    // Returns saveFile's Usage_ID, which is 0 when the transaction failed.
    return database.saveFile(registration, fileName, fields,
                             storedReadings(loaded.session().results()), filedMission(images));
}

} // namespace fw
