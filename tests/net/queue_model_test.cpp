// The queue model: the ordering rule of server entries, the first-match look-ups, and the
// indexes behind them staying right through every change.

#include "net/queue_model.h"
#include "support/farm_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

JobServerEntry Entry(uint32_t id, int32_t state = kAssignedIdle) {
    return {id, state, 0, 0};
}

std::vector<uint32_t> Ids(const QueueModel& m, int job) {
    std::vector<uint32_t> ids;
    for (const auto& e : m.Job(job).entries) {
        ids.push_back(e.serverId);
    }
    return ids;
}

// A model with the given servers (ids 1, 2, ...) and one empty job.
QueueModel ModelWith(const std::vector<std::string>& names) {
    QueueModel m;
    uint32_t id = 1;
    for (const auto& n : names) {
        m.AppendServer(MakeServer(n, id++));
    }
    m.AppendJob(MakeJob("job", 0));
    return m;
}

TEST(InsertJobServerEntry, OrdersByFoldedNameAndPassesOverUnknownServers) {
    struct Case {
        const char* what;
        std::vector<std::string> servers; // ids 1..n
        std::vector<uint32_t> arrivals;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"alpha before Beta although B < a in bytes", {"Beta", "alpha"}, {1, 2}, {2, 1}},
        {"folding is to lower case: _x before Ax", {"Ax", "_x"}, {1, 2}, {2, 1}},
        {"equal names keep arrival order", {"a", "A", "b"}, {3, 2, 1}, {2, 1, 3}},
        {"unlisted id, B, A gives unlisted, A, B", {"A", "B"}, {99, 2, 1}, {99, 1, 2}},
        {"an unknown entry is always appended", {"A", "B"}, {1, 2, 99}, {1, 2, 99}},
        {"an unknown entry in the middle is passed over",
         {"A", "B", "C"},
         {1, 99, 3, 2},
         {1, 99, 2, 3}},
        {"a prefix sorts first", {"render10", "render1"}, {1, 2}, {2, 1}},
    };
    for (const Case& c : cases) {
        QueueModel m = ModelWith(c.servers);
        for (uint32_t id : c.arrivals) {
            m.InsertJobServerEntry(0, Entry(id));
        }
        EXPECT_EQ(Ids(m, 0), c.expected) << c.what;
    }
}

// The literal rule, one entry at a time, then an excluded entry for each unlisted server.
std::vector<uint32_t> LiteralLoad(QueueModel& m, int job, const std::vector<JobServerEntry>& in) {
    for (const auto& e : in) {
        m.InsertJobServerEntry(job, e);
    }
    for (const auto& s : m.Servers()) {
        if (m.FindJobServerEntry(job, s.id) < 0) {
            m.InsertJobServerEntry(job, Entry(s.id, kExcludedFromJob));
        }
    }
    return Ids(m, job);
}

// Ids and states in list order: the same id may come twice with different states.
std::vector<std::pair<uint32_t, int32_t>> IdsAndStates(const QueueModel& m, int job) {
    std::vector<std::pair<uint32_t, int32_t>> out;
    for (const auto& e : m.Job(job).entries) {
        out.emplace_back(e.serverId, e.state);
    }
    return out;
}

TEST(AddLoadedEntries, MatchesTheLiteralRuleOnRandomFarms) {
    std::mt19937 rng(42);
    const std::vector<std::string> pool = {"a",       "A",        "b",       "B", "_x", "Ax",
                                           "render1", "render10", "Render2", "z", "Z",  "m"};
    for (int round = 0; round < 2000; ++round) {
        QueueModel m;
        int servers = static_cast<int>(rng() % 10);
        std::vector<JobServerEntry> in;
        if (round % 2 == 0) {
            for (int s = 0; s < servers; ++s) {
                // duplicate names and, now and then, duplicate ids
                uint32_t id = (rng() % 8 == 0) ? 1u : static_cast<uint32_t>(s + 1);
                m.AppendServer(MakeServer(pool[rng() % pool.size()], id));
            }
            // ids the table does not carry (beyond it, or left out by a duplicate id) anywhere
            // among the entries: first, last, in runs, or all of them
            const auto unknownShare = rng() % 4;
            int entries = static_cast<int>(rng() % 16);
            for (int e = 0; e < entries; ++e) {
                const bool unknown = rng() % 4 < unknownShare;
                const uint32_t id =
                    unknown ? static_cast<uint32_t>(servers + 1) + static_cast<uint32_t>(rng() % 3)
                            : 1 + static_cast<uint32_t>(rng() % (servers + 1));
                in.push_back(Entry(id, kAssignedIdle + static_cast<int32_t>(rng() % 8)));
            }
        } else {
            // a farm of distinct ids and names, each listed at most once in any order, with
            // ids the table does not carry anywhere among them and now and then a repeated one;
            // the ids close together or far apart
            const uint32_t step = std::array<uint32_t, 3>{1, 3, 70001}[rng() % 3];
            auto idOf = [step](int s) { return 1 + static_cast<uint32_t>(s) * step; };
            // beyond the table, or between two of its ids when they are apart
            auto unknownId = [&] {
                return rng() % 2 == 0 || step == 1
                           ? idOf(servers + static_cast<int>(rng() % 3))
                           : idOf(static_cast<int>(rng() % (servers + 1))) + 1;
            };
            // now and then a table that stands in name order, as farms often name their servers
            const bool inNameOrder = rng() % 3 == 0;
            for (int s = 0; s < servers; ++s) {
                const std::string name =
                    inNameOrder ? "n" + std::to_string(100 + s)
                                : "s" + std::to_string(rng() % 1000) + "-" + std::to_string(s);
                m.AppendServer(MakeServer(name, idOf(s)));
            }
            for (int s = 0; s < servers; ++s) {
                if (rng() % 3 != 0) {
                    in.push_back(Entry(idOf(s), kAssignedIdle + static_cast<int32_t>(rng() % 8)));
                }
            }
            std::shuffle(in.begin(), in.end(), rng);
            for (auto unknowns = rng() % 4; unknowns > 0; --unknowns) {
                const auto at = static_cast<std::ptrdiff_t>(rng() % (in.size() + 1));
                in.insert(in.begin() + at, Entry(unknownId(), kAssignedActive));
            }
            if (rng() % 6 == 0 && !in.empty()) {
                in.push_back(in[rng() % in.size()]);
            }
            if (rng() % 5 == 0) {
                // what managers send as well: some of the servers in table order, now and then
                // with one the table lacks or one out of that order
                in.clear();
                for (int s = 0; s < servers; ++s) {
                    if (rng() % 4 != 0) {
                        in.push_back(
                            Entry(idOf(s), kAssignedIdle + static_cast<int32_t>(rng() % 8)));
                    }
                }
                if (!in.empty() && rng() % 4 == 0) {
                    const auto at = static_cast<std::ptrdiff_t>(rng() % in.size());
                    in.insert(in.begin() + at, rng() % 2 == 0 ? Entry(unknownId()) : in.back());
                }
            } else if (rng() % 5 == 0) {
                // what managers send: every server once, in the order of the names, or all but
                // one of them, or one more the table lacks at the end
                in.clear();
                for (int s = 0; s < servers; ++s) {
                    in.push_back(Entry(idOf(s), kAssignedIdle));
                }
                std::sort(in.begin(), in.end(),
                          [&](const JobServerEntry& a, const JobServerEntry& b) {
                              return CompareServerNames(
                                         FieldText(m.Servers()[(a.serverId - 1) / step].name),
                                         FieldText(m.Servers()[(b.serverId - 1) / step].name)) < 0;
                          });
                if (!in.empty() && rng() % 3 == 0) {
                    in.erase(in.begin() + static_cast<std::ptrdiff_t>(rng() % in.size()));
                } else if (rng() % 3 == 0) {
                    in.push_back(Entry(unknownId(), kAssignedActive));
                }
            }
        }
        int fast = m.AppendJob(MakeJob("fast", 0));
        int slow = m.AppendJob(MakeJob("slow", 0));
        m.AddLoadedEntries(fast, in);
        LiteralLoad(m, slow, in);
        EXPECT_EQ(IdsAndStates(m, fast), IdsAndStates(m, slow)) << "round " << round;
        // a next job listing the same servers, in other states, takes the same arrangement
        for (JobServerEntry& e : in) {
            e.state = kAssignedIdle + static_cast<int32_t>(rng() % 8);
        }
        int fastAgain = m.AppendJob(MakeJob("fast again", 0));
        int slowAgain = m.AppendJob(MakeJob("slow again", 0));
        m.AddLoadedEntries(fastAgain, in);
        LiteralLoad(m, slowAgain, in);
        EXPECT_EQ(IdsAndStates(m, fastAgain), IdsAndStates(m, slowAgain)) << "round " << round;
    }
}

TEST(AddLoadedEntries, ANewServerTableArrangesAnew) {
    // the same ids after a reload whose servers are named otherwise: another name order
    QueueModel m;
    m.AppendServer(MakeServer("a", 1));
    m.AppendServer(MakeServer("b", 2));
    const std::vector<JobServerEntry> in = {Entry(2, kAssignedIdle), Entry(1, kAssignedActive)};
    m.AddLoadedEntries(m.AppendJob(MakeJob("first", 0)), in);
    EXPECT_EQ(m.Job(0).entries[0].serverId, 1u);
    m.ClearQueue();
    m.AppendServer(MakeServer("b", 1));
    m.AppendServer(MakeServer("a", 2));
    m.AddLoadedEntries(m.AppendJob(MakeJob("again", 0)), in);
    EXPECT_EQ(m.Job(0).entries[0].serverId, 2u);
}

TEST(QueueModel, LookUpsReturnTheFirstMatch) {
    QueueModel m;
    EXPECT_EQ(m.FindServerById(1), -1);
    EXPECT_EQ(m.FindJobByName("x"), -1);
    EXPECT_EQ(m.FindServerByName("x"), -1);

    m.AppendServer(MakeServer("alpha", 1));
    m.AppendServer(MakeServer("Alpha", 2));
    m.AppendServer(MakeServer("beta", 1));
    EXPECT_EQ(m.FindServerByName("ALPHA"), 0);
    EXPECT_EQ(m.FindServerById(1), 0);
    EXPECT_EQ(m.FindServerByName("beta"), 2);

    m.AppendJob(MakeJob("Shot", 0));
    m.AppendJob(MakeJob("shot", 0));
    m.AppendJob(MakeJob("Shot", 0));
    EXPECT_EQ(m.FindJobByName("Shot"), 0);
    EXPECT_EQ(m.FindJobByName("shot"), 1);
    EXPECT_EQ(m.FindJobByName("SHOT"), -1);

    m.InsertJobServerEntry(1, Entry(2));
    m.InsertJobServerEntry(1, Entry(1));
    // alpha and Alpha fold equal, so they keep arrival order
    EXPECT_EQ(m.FindJobServerEntry(1, 2), 0);
    EXPECT_EQ(m.FindJobServerEntry(1, 1), 1);
    EXPECT_EQ(m.FindJobServerEntryByName(1, "BETA"), 1); // beta shares id 1 with alpha
    EXPECT_EQ(m.FindJobServerEntryByName(1, "gamma"), -1);
    EXPECT_EQ(m.FindJobServerEntry(7, 1), -1);
}

TEST(QueueModel, IndexesFollowRemovalsAndTreeItems) {
    QueueModel m;
    for (int i = 0; i < 5; ++i) {
        m.AppendJob(MakeJob("job" + std::to_string(i), 0));
        m.SetJobTreeItem(i, 100 + i);
    }
    EXPECT_EQ(m.FindJobByTreeItem(103), 3);
    m.RemoveJob(1);
    EXPECT_EQ(m.FindJobByName("job1"), -1);
    EXPECT_EQ(m.FindJobByName("job3"), 2);
    EXPECT_EQ(m.FindJobByTreeItem(103), 2);
    m.SetJobTreeItem(0, 103); // now two jobs carry 103: the first wins
    EXPECT_EQ(m.FindJobByTreeItem(103), 0);
    m.AppendJob(MakeJob("job9", 0));
    EXPECT_EQ(m.FindJobByName("job9"), 4);

    m.AppendServer(MakeServer("s", 5));
    m.InsertJobServerEntry(4, Entry(5));
    EXPECT_EQ(m.FindJobServerEntry(4, 5), 0);
    m.RemoveAllJobs();
    EXPECT_EQ(m.JobCount(), 0);
    EXPECT_EQ(m.FindJobByName("job9"), -1);
    EXPECT_EQ(m.FindServerById(5), 0); // servers stay

    m.JobOrder() = {3, 1};
    m.ClearQueue();
    EXPECT_EQ(m.ServerCount(), 0);
    EXPECT_EQ(m.FindServerById(5), -1);
    EXPECT_EQ(m.JobOrder().size(), 2u); // not the queue's to clear
}

// The model keeps the entries' tree items as a first handle and the entries without one; what
// it answers must be what one handle per entry, set by the tree's pass and moved by inserts,
// would answer: handles in a row with gaps, none at all, and handles out of a row.
TEST(EntryTreeItems, MatchOneHandlePerEntry) {
    std::mt19937 rng(11);
    for (int round = 0; round < 300; ++round) {
        QueueModel m;
        const int servers = 1 + static_cast<int>(rng() % 12);
        for (int s = 0; s < servers; ++s) {
            m.AppendServer(MakeServer("s" + std::to_string(s), static_cast<uint32_t>(s + 1)));
        }
        const int job = m.AppendJob(MakeJob("job", 0));
        m.AddLoadedEntries(job, {});
        std::vector<TreeItemHandle> literal(m.Job(job).entries.size(), 0);
        auto check = [&] {
            const JobEntry& j = m.Job(job);
            ASSERT_EQ(j.entries.size(), literal.size());
            for (size_t e = 0; e < literal.size(); ++e) {
                ASSERT_EQ(j.EntryItem(e), literal[e]) << "round " << round << " entry " << e;
            }
            for (TreeItemHandle h = -1; h < 40; ++h) {
                const auto at = std::find(literal.begin(), literal.end(), h);
                const int want = at == literal.end() ? -1 : static_cast<int>(at - literal.begin());
                ASSERT_EQ(j.EntryOfItem(h), want) << "round " << round << " handle " << h;
            }
        };
        for (int step = 0; step < 4; ++step) {
            if (rng() % 2 == 0) {
                // the tree's pass: a row of handles from `first`, some entries passed over, and
                // now and then one out of the row
                const auto first = static_cast<TreeItemHandle>(1 + rng() % 8);
                TreeItemHandle next = first;
                const bool none = rng() % 5 == 0;
                m.VisitEntryTreeItems(job, [&](size_t e, const JobServer&, TreeItemHandle& h) {
                    if (none || rng() % 4 == 0) {
                        h = rng() % 3 == 0 ? h : 0; // left as it was, or no item
                    } else {
                        h = rng() % 9 == 0 ? static_cast<TreeItemHandle>(rng() % 30) : next++;
                    }
                    literal[e] = h;
                });
            } else {
                // an entry of a server the table lacks: it goes last, with no item
                m.InsertJobServerEntry(job, Entry(static_cast<uint32_t>(100 + step)));
                literal.push_back(0);
            }
            check();
        }
        // a server the table knows goes in by name, among the others' entries
        const std::vector<uint32_t> before = Ids(m, job);
        m.InsertJobServerEntry(job, Entry(static_cast<uint32_t>(1 + rng() % servers)));
        const std::vector<uint32_t> after = Ids(m, job);
        const auto at = std::mismatch(before.begin(), before.end(), after.begin()).first;
        literal.insert(literal.begin() + (at - before.begin()), 0);
        check();
    }
}

TEST(GetJobServerSummary, FlagsFromKnownServersOnly) {
    struct Case {
        std::vector<std::pair<uint32_t, int32_t>> entries;
        bool failed, working;
    } cases[] = {
        {{{1, 16}, {2, 16}}, false, false},
        {{{1, 10}, {2, 16}}, false, true},
        {{{1, 11}}, false, true},
        {{{1, 12}}, true, false},
        {{{1, 17}, {2, 10}}, true, false}, // failed ends the walk before working is seen
        {{{1, 10}, {2, 12}}, true, true},
        {{{99, 12}, {1, 16}}, false, false}, // an unknown server's failure does not count
        {{{1, 13}, {2, 14}, {3, 15}}, false, false},
    };
    for (const Case& c : cases) {
        QueueModel m = ModelWith({"a", "b", "c"});
        for (auto [id, state] : c.entries) {
            m.InsertJobServerEntry(0, Entry(id, state));
        }
        auto s = m.GetJobServerSummary(0);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_EQ(s.working, c.working);
    }
}

} // namespace
