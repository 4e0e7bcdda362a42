// The trail window's listing: what the filter keeps, where a tampered trail breaks (the
// breaking entry picked out when it is listed), and the printed listing.
#include "desk/audit_trail_listing.h"

#include "evidence/audit_store.h"
#include "support/temp_dir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fw::desk {
namespace {

using evidence::AuditRecord;

// Fixture owning a temporary directory and a file-backed audit store seeded with four entries. The
// tests read and rewrite the log file under the store to tamper with it.
class AuditTrailListingTest : public ::testing::Test {
protected:
    // dir_ is declared before store_, so it is built first and its path is valid when the store
    // opens audit.log.
    AuditTrailListingTest() : store_(dir_.file("audit.log")) {
        // Appended in this order, they become entries 1 to 4. The registration ending AAAA0041
        // holds entries 1, 2 and 4, the BBBB0041 one holds entry 3, and the downloads are entries
        // 1 and 3.
        const AuditRecord records[] = {{"download", "21000000AAAA0041", "/a.sav", "aa", "{}", ""},
                                       {"program", "21000000AAAA0041", "", "", "{}", "new batch"},
                                       {"download", "21000000BBBB0041", "/b.sav", "bb", "{}", ""},
                                       {"print", "21000000AAAA0041", "", "", "{}", ""}};
        for (const AuditRecord& r : records) {
            std::string error, warning;
            EXPECT_TRUE(store_.append(r, &error, &warning)) << error;
        }
    }
    // Each stored entry takes one line of the file; the tamper test relies on this when it edits
    // or drops a line.
    std::vector<std::string> lines() const {
        std::ifstream in(dir_.file("audit.log"));
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    }
    void rewrite(const std::vector<std::string>& all) const {
        std::ofstream out(dir_.file("audit.log"), std::ios::trunc);
        for (const std::string& line : all)
            out << line << '\n';
    }

    test::TempDir dir_;
    evidence::FileAuditStore store_;
};

TEST_F(AuditTrailListingTest, TheFilterKeepsWhatTheCommandLineKeeps) {
    // The first ten characters of the first entry's time become both ends of the range below, the
    // flag picking the end. All four entries, written just now, fall inside it.
    const auto today = store_.entries(nullptr).front().at.substr(0, 10);
    struct Case {
        evidence::AuditFilter filter;
        std::vector<long long> seqs;
    } cases[] = {{{}, {1, 2, 3, 4}},
                 {{"", "", "21000000AAAA0041", ""}, {1, 2, 4}},
                 {{"", "", "", "download"}, {1, 3}},
                 {{"", "", "21000000AAAA0041", "download"}, {1}},
                 {{*evidence::auditFilterTime(today, false),
                   *evidence::auditFilterTime(today, true), "", ""},
                  {1, 2, 3, 4}},
                 {{"2001-01-01T00:00:00Z", "2001-12-31T23:59:59Z", "", ""}, {}}};
    for (const Case& c : cases) {
        const AuditTrailListing listing = listAuditTrail(store_, c.filter);
        std::vector<long long> seqs;
        for (const auto& e : listing.entries)
            seqs.push_back(e.seq);
        EXPECT_EQ(seqs, c.seqs) << c.filter.registration << ' ' << c.filter.action << ' '
                                << c.filter.from;
        // The total counts every entry in the store, whatever the filter keeps.
        EXPECT_EQ(listing.total, 4u);
        EXPECT_FALSE(listing.broken);
    }
    const AuditTrailListing all = listAuditTrail(store_, {});
    // Both lists hold each value once, sorted. AAAA0041 appears once despite its three entries,
    // and print comes before program although program was appended first.
    EXPECT_EQ(all.registrations,
              (std::vector<std::string>{"21000000AAAA0041", "21000000BBBB0041"}));
    EXPECT_EQ(all.actions, (std::vector<std::string>{"download", "print", "program"}));
    EXPECT_EQ(chainState(all), "The audit trail holds: 4 entries, none changed or removed");
}

// An edited entry breaks the chain at itself, a removed one at the entry after it; the
// breaking entry is picked out when the filter keeps it, and the printout says so on every
// page.
TEST_F(AuditTrailListingTest, ATamperedTrailNamesTheFirstBrokenEntry) {
    const std::vector<std::string> original = lines();
    ASSERT_EQ(original.size(), 4u);
    std::vector<std::string> edited = original;
    // The replacement has the same length as the second line's note, so only that entry's content
    // changes.
    const auto at = edited[1].find("new batch");
    ASSERT_NE(at, std::string::npos);
    edited[1].replace(at, 9, "old batch");
    std::vector<std::string> removed = original;
    removed.erase(removed.begin() + 1);
    struct Case {
        std::vector<std::string> trail;
        long long brokenSeq;
        evidence::AuditFilter filter;
        // row is the broken entry's index within the filtered listing, nullopt when the filter
        // leaves it out. For example, with only downloads kept, entries 1 and 3 remain, so entry 3
        // is row 1.
        std::optional<std::size_t> row;
    } cases[] = {{edited, 2, {}, 1},
                 {edited, 2, {"", "", "21000000BBBB0041", ""}, std::nullopt},
                 {removed, 3, {}, 1},
                 {removed, 3, {"", "", "", "download"}, 1}};
    for (const Case& c : cases) {
        rewrite(c.trail);
        const AuditTrailListing listing = listAuditTrail(store_, c.filter);
        ASSERT_TRUE(listing.broken);
        EXPECT_EQ(listing.broken->seq, c.brokenSeq);
        EXPECT_EQ(listing.brokenRow, c.row);
        // rfind from position 0 can only match at the start, so this checks the message's prefix.
        EXPECT_EQ(chainState(listing).rfind("The audit trail is broken at line 2 (entry " +
                                                std::to_string(c.brokenSeq) + "): ",
                                            0),
                  0u)
            << chainState(listing);

        const FilledReport report = auditTrailReport(listing, c.filter, "today");
        ASSERT_EQ(report.rows.size(), listing.entries.size());
        // Only the broken entry's row carries the marker. Comparing the optional with r is false
        // for every row when it is nullopt.
        for (std::size_t r = 0; r < report.rows.size(); ++r)
            EXPECT_EQ(report.rows[r].find("c00000") != std::string::npos, c.row == r);
        EXPECT_NE(report.pageFooter.find("is broken at line 2"), std::string::npos);
        EXPECT_NE(report.pageFooter.find("{{Page}}"), std::string::npos);
        EXPECT_TRUE(report.hasRows);
    }
}

} // namespace
} // namespace fw::desk
