// The published site of a small fleet, on both backends: the pages it holds and their links,
// the one regression and nothing else, hostile texts escaped everywhere, page names that stay in
// the folder, and the site replaced whole or not at all.
#include "publish/PublishSite.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "publish/Regressions.h"
#include "publish/SitePages.h"
#include "publish/WebText.h"
#include "store/RunHistory.h"
#include "tests/publish/PublishFixture.h"
#include "tests/support/ErrorOf.h"

namespace casewright::publish::testing {
namespace {

namespace fs = std::filesystem;
using casewright::testing::ErrorOf;
using casewright::testing::ReadBytes;

// Checks the published site from the stored runs through the built pages to the folder on disk.
// Each PublishedFleet test gets a fresh store for its backend, filled with the fixture's files
// before it is opened for reading, because the tests query what the import left. Most of them look
// at pages held in memory through Site(); the last one publishes to a folder repeatedly, and each
// of its steps depends on the state left by the step before. The Regressions and WebText tests
// need no store and work on input built by hand.
class PublishedFleet : public ::testing::TestWithParam<StoreBackend> {
protected:
    void SetUp() override {
        location_ = GetParam().NewStore(store_);
        ImportFleet(location_, files_);
        database_ = store::OpenResultsStoreToRead(location_);
    }

    // Builds the site anew on each call and keys it by file name, so links can be looked up. Two
    // files of the same name would become one entry here, with the later content.
    std::map<std::string, std::string> Site() {
        std::map<std::string, std::string> site;
        for (SiteFile& file : BuildSite(*database_)) site[file.Name] = std::move(file.Content);
        return site;
    }

    // Members are destroyed in reverse order, so database_ goes before store_, the folder its
    // store was made with. Keep it declared last.
    TemporaryDirectory store_, files_, out_;
    std::string location_;
    std::unique_ptr<store::Database> database_;
};

TEST_P(PublishedFleet, EveryPageAndEveryLinkInsideTheSite) {
    const auto site = Site();
    for (const char* name : {"index.html", "site.css", "site.js", "failures.html", "regressions.html", "matrix.html",
                             "matrix-bench2.html",
                             "regressions.atom"})
        EXPECT_TRUE(site.count(name)) << name;
    for (const char* machine : {RegressedMachine, "SSE3_AMD_F25_M33", "AMD_64", HostileName})
        EXPECT_TRUE(site.count(PageFileName("machine", machine))) << machine;
    for (const char* candidate : {RegressedCandidate, "UpperCase_RTL_GEN_b", "UpperCase_RTL_GEN_c"})
        EXPECT_TRUE(site.count(PageFileName("candidate", candidate))) << candidate;
    // The hostile candidate's page is found under its name with " (unknown)" added, so the suffix
    // has to be part of what PageFileName receives.
    EXPECT_TRUE(site.count(PageFileName("candidate", std::string(HostileName) + " (unknown)")));
    // Every href and src names a file of the site; nothing is fetched from elsewhere.
    const std::regex reference(R"((href|src)="([^"]*)\")");
    for (const auto& [name, content] : site) {
        for (std::sregex_iterator it(content.begin(), content.end(), reference), end; it != end; ++it) {
            // The whole target has to equal a file name, so an absolute address, or a name
            // followed by a fragment or a query, fails here as well. The feed, the style sheet and
            // the script are searched like the pages.
            const std::string target = (*it)[2];
            EXPECT_TRUE(site.count(target)) << name << " refers to " << target;
        }
        // Style sheets can load files without href or src, which the pattern above would miss, so
        // both ways are ruled out separately.
        EXPECT_EQ(content.find("url("), std::string::npos) << name;
        EXPECT_EQ(content.find("@import"), std::string::npos) << name;
    }
    const std::string& overview = site.at("index.html");
    EXPECT_NE(overview.find("<a href=\"" + PageFileName("machine", RegressedMachine) + "\">"), std::string::npos);
    EXPECT_NE(overview.find("3000 MHz"), std::string::npos) << "numbers with their units";
    EXPECT_NE(overview.find("10.00 ns"), std::string::npos);
    EXPECT_NE(overview.find("Permalink: index.html"), std::string::npos);
    // The stored date has a T where the page shows a space. The angle brackets in the pattern make
    // the date the whole text of its element.
    EXPECT_NE(overview.find(">2026-12-01 12:00:00+01:00<"), std::string::npos) << "the machine's latest run by date";
    EXPECT_NE(overview.find("from the results store " + Html(database_->Location()) + "."), std::string::npos);
    const std::string& machine = site.at(PageFileName("machine", RegressedMachine));
    EXPECT_NE(machine.find("<svg"), std::string::npos) << "its charts";
    EXPECT_NE(machine.find("class=\"band\""), std::string::npos) << "intervals as bands";
}

// The Rank machine's page lists its latest Rank per workload by place, with each member's time,
// interval, group and % slower, and the group rule; a machine without a Rank says it has none.
TEST_P(PublishedFleet, TheMachinesLatestRankWithItsGroups) {
    const auto site = Site();
    const std::string& page = site.at(PageFileName("machine", "SSE3_AMD_F25_M33"));
    const std::size_t section = page.find("<h2>Latest Rank</h2>");
    ASSERT_NE(section, std::string::npos);
    EXPECT_NE(page.find("2026-12-24 13:00:00+01:00", section), std::string::npos) << "the Rank's date";
    // place, candidate, time per call, 95 % interval, group, slower; Bench2's times are twice Bench1's.
    struct Case {
        const char* Table;
        const char* Candidate;
        int Place, Group;
        double Median, Low, High, Slower;
    };
    // Places follow the order of the members in the fixture's Rank, not their times: b at 5.5 ns
    // is second and c at 5.0 ns third. For Bench2 the interval 5.4 to 5.6 becomes 10.8 to 11.2,
    // but the slowdown stays 10.0 %, since doubling every time leaves the ratio alone.
    for (const Case& c : std::vector<Case>{{"rank-bench1", "UpperCase_VAM_SSE2_6_a", 1, 1, 5.0, 4.9, 5.1, 0.0},
                                           {"rank-bench1", "UpperCase_VAM_SSE2_6_b", 2, 2, 5.5, 5.4, 5.6, 10.0},
                                           {"rank-bench1", "UpperCase_VAM_SSE2_6_c", 3, 2, 5.0, 4.95, 5.05, 0.0},
                                           {"rank-bench1", "UpperCase_VAM_SSE2_6_d", 4, 3, 5.02, 4.9, 5.1, 0.4},
                                           {"rank-bench2", "UpperCase_VAM_SSE2_6_b", 2, 2, 11.0, 10.8, 11.2, 10.0},
                                           {"rank-bench2", "UpperCase_VAM_SSE2_6_d", 4, 3, 10.04, 9.8, 10.2, 0.4}}) {
        // Searching from the section's heading skips any earlier use of the id on the page.
        const std::size_t table = page.find(std::string("id=\"") + c.Table + "\"", section);
        ASSERT_NE(table, std::string::npos) << c.Table;
        // The end of this table bounds the search below, so that a matching row in a later table
        // does not count.
        const std::size_t end = page.find("</table>", table);
        // The row is matched as one exact string, so a change to the order of cells, an attribute
        // or the number of digits fails the test. The data-v attributes carry the figure with six
        // decimals while the cell shows it rounded, as with 10.000000 and 10.0 %.
        const std::string row = "<tr><td class=\"num\" data-v=\"" + Fixed(c.Place, 6) + "\">" + std::to_string(c.Place) +
                                "</td><td data-v=\"" + c.Candidate + "\">" + "<a href=\"" +
                                PageFileName("candidate", c.Candidate) + "\">" + c.Candidate + "</a></td>" +
                                "<td class=\"num\" data-v=\"" + Fixed(c.Median, 6) + "\">" + Html(Nanoseconds(c.Median)) +
                                "</td><td data-v=\"" + Fixed(c.Low, 6) + "\">" +
                                Html(Nanoseconds(c.Low) + " to " + Nanoseconds(c.High)) + "</td><td class=\"num\" data-v=\"" +
                                Fixed(c.Group, 6) + "\">" + std::to_string(c.Group) + "</td><td class=\"num\" data-v=\"" +
                                Fixed(c.Slower, 6) + "\">" + Fixed(c.Slower, 1) + " %</td></tr>";
        const std::size_t at = page.find(row, table);
        EXPECT_TRUE(at != std::string::npos && at < end) << c.Table << " lacks " << row;
    }
    const std::string bench1 = page.substr(page.find("id=\"rank-bench1\""));
    EXPECT_LT(bench1.find("UpperCase_VAM_SSE2_6_b"), bench1.find("UpperCase_VAM_SSE2_6_c")) << "by place, not by time";
    EXPECT_NE(page.find("A group is its fastest member and the members after it resolved neither from that fastest "
                        "nor from each other.</p>", section),
              std::string::npos);
    // This machine has only Benchmark runs in the fixture, so it shows the text for a missing
    // Rank.
    const std::string& other = site.at(PageFileName("machine", RegressedMachine));
    EXPECT_NE(other.find("<h2>Latest Rank</h2><p>No Rank of this machine.</p>"), std::string::npos);
}

TEST_P(PublishedFleet, TheOneRegressionAndNothingElse) {
    const std::vector<Regression> found = FindRegressions(store::QueryRunHistory(*database_));
    // The others stay below the floor: UpperCase_RTL_GEN_a goes from a median of 30.15 to 29.8,
    // about -1.2 %, and UpperCase_VAM_SSE2_6_b has the same times in all three runs.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].Machine, RegressedMachine);
    EXPECT_EQ(found[0].Candidate, RegressedCandidate);
    EXPECT_EQ(found[0].Of, Workload::Bench1);
    EXPECT_EQ(found[0].Date, "2026-12-01T12:00:00+01:00");
    EXPECT_FALSE(found[0].FromRanks);
    EXPECT_DOUBLE_EQ(found[0].BeforeNs, 10.05) << "the median of the two runs before";
    // The rise is 2.95 on 10.05, about 29.35 %, which the page rounds to +29.4 %.
    EXPECT_NEAR(found[0].ChangePercent, 100 * (13 - 10.05) / 10.05, 1e-9);
    EXPECT_DOUBLE_EQ(found[0].FloorPercent, 8.0);
    const auto site = Site();
    const std::string& page = site.at("regressions.html");
    EXPECT_NE(page.find("+29.4 %"), std::string::npos);
    const std::string& feed = site.at("regressions.atom");
    EXPECT_EQ(std::count(feed.begin(), feed.end(), '\n'), 2) << "one XML declaration line, one feed";
    EXPECT_NE(feed.find("<entry>"), std::string::npos);
    // The second search starts one character after the first hit, so finding nothing means there
    // is exactly one entry.
    EXPECT_EQ(feed.find("<entry>", feed.find("<entry>") + 1), std::string::npos) << "one entry";
    EXPECT_NE(feed.find("<updated>2026-12-01T12:00:00+01:00</updated>"), std::string::npos);
}

// Changes within the floor are none; a Rank basis takes the machine's resolution as its floor.
TEST(Regressions, FloorsOfBenchmarkFilesAndOfRanks) {
    store::RunHistory history;
    // A resolution of 0 leaves the run without one, as in the Benchmark cases, instead of storing
    // a resolution of zero.
    const auto run = [&](std::int64_t id, const std::string& kind, const std::string& date, double resolution) {
        store::HistoryRun r;
        r.Id = id;
        r.Machine = "m";
        r.Kind = kind;
        r.Date = date;
        if (resolution > 0) r.ResolutionPercent[Workload::Bench1] = resolution;
        history.Runs.push_back(r);
    };
    // The id ties the result to its run, so it has to be the one given to run(). An interval is
    // set only when high is above 0.
    const auto result = [&](std::int64_t id, double ns, double low = 0, double high = 0) {
        store::HistoryResult r;
        r.Run = id;
        r.Candidate = "c";
        WorkloadFigures f;
        f.BestNs = ns;
        if (high > 0) f.Interval = TimeInterval{low, high};
        r.Figures = f;
        history.Results.push_back(r);
    };
    struct Case {
        const char* Kind;
        std::vector<double> Ns;
        double Resolution;
        std::size_t Found;
    };
    // The last time in each row is the one judged against those before it. A drop counts as well
    // as a rise: 9.1 after 10 is found. The two Rank rows have equal times and differ only in
    // resolution, so the floor alone decides between them.
    const Case cases[] = {
        {"benchmark json", {10, 10, 10.7}, 0, 0},  // 7 %: below 8 %
        {"benchmark json", {10, 10, 9.1}, 0, 1},   // -9 %
        {"rank", {10, 10, 10.3}, 2, 1},            // 3 % beyond a Rank's 2 % resolution
        {"rank", {10, 10, 10.3}, 4, 0},
    };
    for (const Case& c : cases) {
        // The lambdas append to one shared history and ids start at 1 again for each case, so
        // leftovers would mix with the new runs.
        history.Runs.clear();
        history.Results.clear();
        for (std::size_t i = 0; i < c.Ns.size(); ++i) {
            // The day is a single digit put after a zero, so a case can hold at most nine times
            // before the dates stop being valid and in order.
            run(static_cast<std::int64_t>(i + 1), c.Kind, "2026-01-0" + std::to_string(i + 1), c.Resolution);
            // Intervals of half a percent either way keep the last time apart from the earlier
            // ones in every case: 10 gives 9.95 to 10.05, and 10.3 starts at about 10.25.
            result(static_cast<std::int64_t>(i + 1), c.Ns[i], c.Ns[i] * 0.995, c.Ns[i] * 1.005);
        }
        EXPECT_EQ(FindRegressions(history).size(), c.Found) << c.Kind << " " << c.Ns.back() << " " << c.Resolution;
    }
}

TEST_P(PublishedFleet, HostileTextsOnlyEscaped) {
    for (const auto& [name, content] : Site()) {
        // Each pattern needs an unescaped angle bracket. The words onerror=alert(1) may well
        // appear as harmless text, but then &gt; follows them and not the bracket itself.
        for (const char* raw : {"<img", "<script>window", "</script><script>", "onerror=alert(1)>"})
            EXPECT_EQ(content.find(raw), std::string::npos) << name << " holds " << raw;
    }
    const auto site = Site();
    EXPECT_NE(site.at("index.html").find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(site.at("failures.html").find("&lt;/script&gt;&lt;script&gt;window.__pwned = 2&lt;/script&gt;&lt;!-- &quot;&#39;&amp;"),
              std::string::npos);
    const std::string& machine = site.at(PageFileName("machine", HostileName));
    // The inline data names the machines as JSON that cannot close its script.
    EXPECT_NE(machine.find(ScriptJson(HostileName)), std::string::npos);
    // With no < in the JSON, the name cannot form a closing script tag, which an HTML parser would
    // act on even inside a JavaScript string.
    EXPECT_EQ(ScriptJson(HostileName).find('<'), std::string::npos);
}

TEST(WebText, EachContextEscaped) {
    struct Case {
        std::string In, Html, Json, Url;
    };
    // The three escapes differ on odd bytes. Html drops the control byte 0x01 but keeps the
    // newline, while the other two encode both. An invalid 0xFF becomes U+FFFD in Html and
    // ScriptJson, but UrlPart encodes byte by byte and gives %FF. The literal "a\x01" "b\n" is
    // split because b would otherwise be read as another hex digit.
    const Case cases[] = {
        {"plain", "plain", "\"plain\"", "plain"},
        {"<a href='x'>&\"", "&lt;a href=&#39;x&#39;&gt;&amp;&quot;", "\"\\u003ca href='x'\\u003e\\u0026\\\"\"",
         "%3Ca%20href%3D%27x%27%3E%26%22"},
        {"</script><!--", "&lt;/script&gt;&lt;!--", "\"\\u003c/script\\u003e\\u003c!--\"", "%3C%2Fscript%3E%3C%21--"},
        {"a\x01" "b\n", "ab\n", "\"a\\u0001b\\n\"", "a%01b%0A"},
        {"\xC3\xA9\xE2\x80\xA8", "\xC3\xA9\xE2\x80\xA8", "\"\xC3\xA9\\u2028\"", "%C3%A9%E2%80%A8"},
        {"bad\xFF", "bad\xEF\xBF\xBD", "\"bad\\ufffd\"", "bad%FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Html(c.In), c.Html) << c.In;
        EXPECT_EQ(ScriptJson(c.In), c.Json) << c.In;
        EXPECT_EQ(UrlPart(c.In), c.Url) << c.In;
    }
}

TEST(WebText, PageNamesStayInTheFolderAndApart) {
    // Lower-case words joined by single hyphens, then twelve hex digits. No slash fits the form
    // and its only dot is that of .html, so a name cannot lead out of the folder. At least one
    // word is required, even for an empty name.
    const std::regex form(R"(machine-[a-z0-9]+(-[a-z0-9]+)*-[0-9a-f]{12}\.html)");
    std::set<std::string> seen;
    // Names such as "A" and "a" differ in ways the readable part cannot show, as it has no
    // capitals, so the hex digits must keep them apart. The length given with "\0" keeps the zero
    // byte, which would otherwise end the string and repeat the empty name.
    for (const std::string& name : std::vector<std::string>{"../../etc/passwd", "/root/.ssh", "..", "", "A", "a", "a b", "a-b", "a_b",
                                   std::string(300, 'x'), std::string("\0", 1), "\xC3\xA9t\xC3\xA9", HostileName}) {
        const std::string file = PageFileName("machine", name);
        EXPECT_TRUE(std::regex_match(file, form)) << file;
        // The sum is "machine-" with 8, at most 40 for the readable part, a hyphen, 12 hex digits
        // and ".html" with 5, so 66 in all. The name of 300 letters tests the cut.
        EXPECT_LE(file.size(), 8 + 40 + 1 + 12 + 5) << file;
        EXPECT_TRUE(seen.insert(file).second) << "two names share " << file;
        EXPECT_EQ(PageFileName("machine", name), file) << "stable";
    }
}

TEST_P(PublishedFleet, ReplacedWholeOrNotAtAll) {
    const std::string dir = out_.File("site");
    const PublishReport first = PublishSite(*database_, dir);
    EXPECT_GT(first.Files, 10u);
    EXPECT_EQ(first.Written, first.Files);
    EXPECT_TRUE(fs::exists(fs::path(dir) / "index.html"));
    // A file that no build makes, put into the published folder to show that the next run replaces
    // the folder and does not merge into it.
    WriteText(dir + "/stale.html", "left from before");
    const PublishReport again = PublishSite(*database_, dir);
    EXPECT_EQ(again.Files, first.Files);
    // Files counts the whole site, Written only the files whose content was not taken over from
    // the old site.
    EXPECT_EQ(again.Written, 0u) << "nothing changed: every page linked from the old site";
    EXPECT_FALSE(fs::exists(fs::path(dir) / "stale.html")) << "the old site goes whole";
    EXPECT_TRUE(fs::exists(fs::path(dir) / "index.html"));
    // One new run of one machine: its pages and the pages that gather every machine change, the
    // other machines' pages stay the old files.
    WriteText(files_.File("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261225-130000.json"),
              RankJson("2026-12-25T13:00:00+01:00", "AMD Ryzen", {{"UpperCase_VAM_SSE2_6_a", "4", 5.01, 4.9, 5.1}}));
    // The import goes through a connection of its own, and the publish below must see the new run
    // through database_, which was opened before it.
    ASSERT_EQ(store::ImportFile(*store::OpenResultsStore(location_),
                                files_.File("UpperCase_3.6.5.129_Rank_SSE3_AMD_F25_M33_20261225-130000.json"))
                  .Outcome,
              store::ImportOutcome::Added);
    // Read before the next publish, so that the comparison afterwards is with the old content.
    const std::string amd = ReadBytes(dir + "/" + PageFileName("machine", "AMD_64"));
    const PublishReport after = PublishSite(*database_, dir);
    EXPECT_GT(after.Written, 0u);
    EXPECT_LT(after.Written, after.Files / 2) << after.Written << " of " << after.Files;
    EXPECT_EQ(ReadBytes(dir + "/" + PageFileName("machine", "AMD_64")), amd);
    // The fixture has seven files, each one run: three Benchmark JSON files, a Rank, two result
    // blocks and the hostile machine's file. The Rank just added is the eighth.
    EXPECT_NE(ReadBytes(dir + "/index.html").find("8 runs"), std::string::npos);
    const std::string before = ReadBytes(dir + "/index.html");

    // A store that fails while the site is made: the old site stays, nothing is left beside it.
    class Failing : public store::Database {
    public:
        // Holds the real store by reference, so that store has to outlive this one.
        explicit Failing(store::Database& inner) : inner_(inner) {}
        store::SqlDialect Dialect() const override { return inner_.Dialect(); }
        std::vector<store::SqlRow> Query(const std::string& sql, const std::vector<store::SqlValue>& p) override {
            // Only queries that mention verdicts fail; the rest are answered by the real store, so
            // the error comes from a store that otherwise works.
            if (sql.find("verdicts") != std::string::npos) throw Error("the store went away");
            return inner_.Query(sql, p);
        }
        void Execute(const std::string& script) override { inner_.Execute(script); }
        void Begin() override { inner_.Begin(); }
        void Commit() override { inner_.Commit(); }
        // Transaction calls reach the real store too, so one begun through this wrapper can still
        // be ended there after the error.
        void Rollback() noexcept override { inner_.Rollback(); }
        std::string Location() const override { return inner_.Location(); }

    private:
        store::Database& inner_;
    } failing(*database_);
    EXPECT_EQ(ErrorOf([&] { PublishSite(failing, dir); }), "the store went away");
    EXPECT_EQ(ReadBytes(dir + "/index.html"), before);
    // The count has to come before "own" and "file" are made in the same folder; at this point the
    // site is its only rightful entry.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out_.Path())) ++entries;
    EXPECT_EQ(entries, 1u) << "no DIR.new-* left";

    // A folder of someone's own files is never replaced.
    const std::string own = out_.File("own");
    fs::create_directory(own);
    WriteText(own + "/notes.txt", "mine");
    // The refusal has to come before anything is replaced, which the check of notes.txt below
    // confirms.
    EXPECT_EQ(ErrorOf([&] { PublishSite(*database_, own); }),
              "Cannot publish the site into \"" + own +
                  "\": the folder holds files of its own and no site of this program; name a new or empty folder");
    EXPECT_EQ(ReadBytes(own + "/notes.txt"), "mine");
    // A plain file in the target's place gets a different message from that for a folder with
    // foreign files.
    WriteText(out_.File("file"), "x");
    EXPECT_EQ(ErrorOf([&] { PublishSite(*database_, out_.File("file")); }),
              "Cannot publish the site into \"" + out_.File("file") + "\": it is not a folder");
}

// Runs each TEST_P once per backend, with BackendName supplying the suffix of the test's name. The
// plain TEST cases are not affected and run once.
INSTANTIATE_TEST_SUITE_P(Backends, PublishedFleet, ::testing::ValuesIn(StoreBackends()), BackendName);

}  // namespace
}  // namespace casewright::publish::testing
