// The details pane on its own, handed a session, a model and a host, against a scripted
// manager: no main window behind it.

#include "contrast_ratio.h"
#include "control/queue_selection.h"
#include "details/details_host.h"
#include "details/log_grammar.h"
#include "details/property_list_ctrl.h"
#include "details/tab_ctrl_view.h"
#include "proto/log_lines.h"
#include "proto/requests.h"
#include "support/farm_bytes.h"
#include "support/files.h"
#include "support/session_fixture.h"
#include "support/working_directory.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct RecordingHost : DetailsHost {
    std::vector<std::string> calls;
    void SetWaitCursor(bool wait) override { calls.push_back(wait ? "wait" : "arrow"); }
    void ReturnFocusToTree() override { calls.push_back("focus tree"); }
    void SelectJobItem(const std::string& job) override { calls.push_back("select " + job); }
    void ShowJobMenu(const std::string& job, const QPoint&) override {
        calls.push_back("menu " + job);
    }
};

class DetailsPane : public SessionFixture {
  protected:
    DetailsPane() { view.Attach(session, model, host); }
    void SetUp() override {
        SessionFixture::SetUp();
        view.resize(600, 400);
        view.show();
        view.OnInitialUpdate();
    }
    // One job "shot" with server "r1" (id 7) failed in it.
    void ScriptFarm(ScriptPeer& peer) {
        Handshake(peer);
        JobRecord job = MakeJob("shot", 1);
        job.state = kJobActive;
        peer.Expect("LIST").Reply(ListReply({MakeServer("r1", 7)}));
        peer.Expect("LJOB").Reply(LjobReply({{job, {{7, kFailedRendering, 0, 0}}}}));
    }
    void Select(int kind, const std::string& job, const std::string& server) {
        view.SetSelection(ResolveSelection(model, kind, job, server));
        view.ShowTabsForKind(kind);
    }

    RecordingHost host;
    CTabCtrlView view;
};

TEST_F(DetailsPane, ShowsTheSelectionItIsHanded) {
    ScriptPeer peer;
    ScriptFarm(peer);
    peer.Expect(Bytes{'G', 'M', 'G', 'R', 0}).Reply(AsBytes(ManagerInfo{}));
    Connect(peer);

    Select(kKindServer, "shot", "r1");
    ASSERT_EQ(view.Tabs()->count(), 3);
    ASSERT_EQ(view.RowCount(), 1);
    EXPECT_EQ(view.RowValue(0), "Failed rendering");

    Select(kKindRoot, "", "");
    EXPECT_EQ(view.Tabs()->tabText(0).toStdString(), "Manager Status");
    EXPECT_EQ(host.calls.back(), "arrow");
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

TEST_F(DetailsPane, AQueryThatLosesTheConnectionStopsTheFill) {
    ScriptPeer peer;
    ScriptFarm(peer);
    const auto greg = BuildGREG(7);
    peer.Expect(Bytes(greg.begin(), greg.end())).Reply(Bytes(100, 0)).Close();
    Connect(peer);

    Select(kKindServer, "shot", "r1");
    host.calls.clear();
    view.Tabs()->setCurrentIndex(1); // System: GREG, cut short
    EXPECT_FALSE(session.SessionExists());
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait", "arrow"})); // no focus call after
    EXPECT_TRUE(window.Called("clear details"));
    EXPECT_TRUE(peer.Finish().empty());

    view.Tabs()->setCurrentIndex(2); // nothing fills without a session
    EXPECT_EQ(view.RowCount(), 0);
}

// Lines of every kind of both grammars, each grammar showing its own: long lines taken in
// pieces (a piece that starts with a kind makes a row of its own), CR LF, lines of 254 and 255
// characters with either line end, bytes beyond ASCII. The first part ends inside a line that
// the second part finishes.
std::string MixedLogFirstPart() {
    const std::string pad255 = "INF 2026/12/20 10:00:07 " + std::string(231, 'p'); // 255 chars
    return "INI 2026/12/20 10:00:00 Job initialized for alice\n"
           "INF 2026/12/20 10:00:01 Frames 1 to 90, every 1\n"
           "PRG 2026/12/20 10:00:02 FR:12 TM:83000 SR:render01 PH:5\n"
           "PRG 2026/12/20 10:00:03 FR:4\n"
           "ERR 2026/12/20 10:00:04 FR:7 SR:delta ER:" +
           std::string(200, 'e') +
           "\n"
           "WRN 2026/12/20 10:00:05 a job warning\n"
           "DBG 2026/12/20 10:00:05 a job debug line\n"
           "XYZ 2026/12/20 10:00:05 an unknown kind\n"
           "INF 2026/12\n"
           "\n"
           "INF 2026/12/20 10:00:06 crlf\r\n"
           "INF 2026/12/20 10:00:06 a lone \r inside\n"
           "2026/12/20 10:00:00 INF  Render server started\n"
           "2026/12/20 10:00:01 ERR  Frame 7 failed\r\n"
           "2026/12/20 10:00:02 WRN  slow\n"
           "2026/12/20 10:00:03 DBG  retry\n"
           "2026/12/20 10:00:04 XYZ  other\n"
           " - 2026/12/20 10:00:04 INF  continuation\n"
           "-2026/12/20 10:00:04 INF  dash\n"
           "2026/12/20 10:00:05 INF\n" +
           pad255 + "PRG 2026/12/20 10:00:08 FR:3 TM:1000 SR:split\n" + pad255 + "\n" + pad255 +
           "\r\n" + pad255.substr(0, 254) + "\n" + pad255.substr(0, 254) + "\r\n" +
           "INF 2026/12/20 10:00:09 caf\xe9 " + std::string(600, 'L') + "\n" +
           "INF 2026/12/20 10:00:10 half";
}

std::string MixedLogSecondPart() {
    std::string text = "way\nPRG 2026/12/20 10:00:11 FR:13 TM:1 SR:render02\n";
    for (int i = 0; i < 40; ++i) {
        text += "PRG 2026/12/20 10:01:" + std::to_string(10 + i) + " FR:" + std::to_string(i) +
                " TM:2000 SR:render03\n2026/12/20 10:01:00 INF  frame " + std::to_string(i) + "\n";
    }
    return text + "2026/12/20 10:02:00 ERR  last, no line end";
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// What reading the whole file and parsing every line gives, as the list showed it.
Rows EagerRows(const std::string& path, bool (*row)(std::string_view, DetailRow&)) {
    Rows rows;
    DetailRow parsed;
    if (!ReadLogLines(path, [&](std::string_view line) {
            if (row(line, parsed)) {
                rows.emplace_back("      " + parsed.label.substr(0, 121), parsed.value);
            }
        })) {
        return {{"Not Available", ""}};
    }
    return rows;
}

int32_t Held(const std::string& text) {
    LogReadCounter counter;
    counter.Feed(text);
    return static_cast<int32_t>(std::max<int64_t>(1, counter.Reads()));
}

class LogPane : public DetailsPane {
  protected:
    void SetUp() override {
        DetailsPane::SetUp();
        ASSERT_TRUE(cwd.isValid());
    }
    void TearDown() override {
        session.DeleteCachedLogs();
        DetailsPane::TearDown();
    }
    Rows Shown() {
        Rows rows;
        const QAbstractItemModel* shown = view.List()->model();
        for (int r = 0; r < view.RowCount(); ++r) {
            rows.emplace_back(view.RowProperty(r), view.RowValue(r));
            EXPECT_EQ(shown->index(r, 0).data().toString().toStdString(),
                      QString::fromLatin1(rows.back().first).toStdString());
        }
        return rows;
    }
    bool NewestRowInView() {
        QCoreApplication::processEvents();
        CPropertyListCtrl* list = view.List();
        const QRect last = list->visualRect(list->model()->index(view.RowCount() - 1, 0));
        return list->viewport()->rect().intersects(last);
    }
    TemporaryWorkingDirectory cwd;
};

// The log tabs read rows from the cache file as the list shows them; what they show is what
// parsing every line gives, after the first fetch, after one that added to the file, and after
// the file changed in another way.
TEST_F(LogPane, ShowsWhatTheEagerParseGives) {
    const std::string first = MixedLogFirstPart();
    const std::string second = MixedLogSecondPart();
    const std::string rewritten = "INF 2026/12/20 11:00:00 a shorter log\n"
                                  "2026/12/20 11:00:00 INF  a shorter log\n";
    auto text = [](const std::string& t) {
        return ByteWriter().Int32(static_cast<int32_t>(t.size())).Text(t).Take();
    };
    ScriptPeer peer;
    ScriptFarm(peer);
    for (bool job : {true, false}) {
        auto request = [&](int32_t held) {
            if (job) {
                const auto r = BuildGLOG("shot", held);
                return Bytes(r.begin(), r.end());
            }
            const auto r = BuildMLOG(7, held);
            return Bytes(r.begin(), r.end());
        };
        peer.Expect(request(0)).Reply(text(first));
        peer.Expect(request(Held(first))).Reply(text(second));
        peer.Expect(request(Held(first + second))).ReplyInt32(0);
        peer.Expect(request(Held(rewritten))).ReplyInt32(0);
    }
    Connect(peer);

    for (bool job : {true, false}) {
        const char* what = job ? "job log" : "server log";
        view.HoldFills(true); // a job's summary would ask for its progress
        Select(job ? kKindJob : kKindServer, "shot", "r1");
        view.HoldFills(false);
        const int otherTab = job ? 1 : 0; // no query behind it
        auto showLog = [&] { view.Tabs()->setCurrentIndex(job ? 3 : 2); };
        auto path = [&] {
            return job ? model.Job(0).logPath
                       : session.Cache().PathIfMade(session.FetchedServerLogs().at(0).fileName);
        };
        bool (*row)(std::string_view, DetailRow&) = job ? JobLogRowInto : ServerLogRowInto;

        showLog();
        const Rows firstRows = EagerRows(path(), row);
        ASSERT_GT(firstRows.size(), 4u) << what;
        EXPECT_EQ(Shown(), firstRows) << what;
        EXPECT_TRUE(NewestRowInView()) << what;

        // a refresh shows the same tab again: the fetch appends, the last line is finished
        view.OnTabSelChange(CTabCtrlView::kTabControlId);
        EXPECT_EQ(ReadWholeFile(path()), first + second) << what;
        const Rows grown = EagerRows(path(), row);
        EXPECT_GT(grown.size(), firstRows.size() + 40) << what;
        EXPECT_EQ(Shown(), grown) << what;
        EXPECT_TRUE(NewestRowInView()) << what;

        // another tab and back, nothing new: the same rows
        view.Tabs()->setCurrentIndex(otherTab);
        EXPECT_NE(Shown(), grown) << what;
        showLog();
        EXPECT_EQ(Shown(), grown) << what;
        EXPECT_TRUE(NewestRowInView()) << what;

        WriteWholeFile(path(), rewritten); // not grown at its end: shown afresh
        view.OnTabSelChange(CTabCtrlView::kTabControlId);
        EXPECT_EQ(Shown(), EagerRows(path(), row)) << what;
        EXPECT_EQ(view.RowCount(), 1) << what;
        view.Tabs()->setCurrentIndex(otherTab);
    }
    session.CloseSession();
    EXPECT_TRUE(peer.Finish().empty());
}

// The list's columns: PROPERTY a third of the first width, VALUE the rest, whatever the pane
// becomes.
TEST(PropertyList, ValueReachesTheRightEdgeAsThePaneWidens) {
    CTabCtrlView view;
    view.resize(600, 400);
    view.OnInitialUpdate();
    view.show();
    QCoreApplication::processEvents();
    CPropertyListCtrl* list = view.List();
    QHeaderView* header = list->horizontalHeader();
    auto valueEnd = [&] { return header->sectionViewportPosition(1) + list->columnWidth(1); };
    const int first = list->viewport()->width();
    ASSERT_GT(first, 300);
    EXPECT_EQ(list->columnWidth(0), first / 3);
    EXPECT_EQ(valueEnd(), first);

    view.resize(1000, 400);
    QCoreApplication::processEvents();
    const int wide = list->viewport()->width();
    ASSERT_GT(wide, first + 300);
    EXPECT_EQ(list->columnWidth(0), first / 3);
    EXPECT_EQ(valueEnd(), wide);

    // the operator drags PROPERTY's right edge further right
    QWidget* bar = header->viewport();
    const int edge = list->columnWidth(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(bar, QPoint(edge + 50, y));
    QTest::mouseMove(bar, QPoint(edge + 100, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(edge + 100, y));
    EXPECT_EQ(list->columnWidth(0), first / 3 + 100);
    EXPECT_EQ(valueEnd(), wide);

    list->ShowLog(true); // the other model keeps the widths
    EXPECT_EQ(list->columnWidth(0), first / 3 + 100);
    EXPECT_EQ(valueEnd(), wide);
    list->ShowLog(false);

    // narrower than at first: VALUE keeps its two thirds, and the list scrolls
    view.resize(400, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->columnWidth(1), first * 2 / 3);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
}

// Pure blue on a light base; on a dark one a light blue that reads well (7:1 and more).
TEST(PropertyList, TheBlueReadsOnTheDesktopsBase) {
    const QColor pure(0, 0, 255);
    const struct {
        QColor base;
        bool light;
    } cases[] = {
        {QColor(255, 255, 255), true}, {QColor(252, 252, 252), true}, {QColor(239, 239, 239), true},
        {QColor(192, 192, 192), true}, {QColor(53, 53, 53), false},   {QColor(35, 38, 41), false},
        {QColor(30, 30, 30), false},   {QColor(0, 0, 0), false},      {QColor(0, 0, 64), false},
    };
    for (const auto& c : cases) {
        const QColor text = CPropertyListCtrl::TextColor(c.base);
        if (c.light) {
            EXPECT_EQ(text, pure) << c.base.name().toStdString();
            continue;
        }
        EXPECT_GE(Contrast(text, c.base), 7.0) << c.base.name().toStdString();
        // still a blue: full blue, lighter red and green in equal measure
        EXPECT_EQ(text.blue(), 255) << c.base.name().toStdString();
        EXPECT_EQ(text.red(), text.green()) << c.base.name().toStdString();
        EXPECT_GT(text.red(), 0) << c.base.name().toStdString();
        EXPECT_LT(text.red(), 255) << c.base.name().toStdString();
    }
    // a middle grey, where no blue reads well: the one that reads best, not white
    const QColor grey(128, 128, 128);
    const QColor mid = CPropertyListCtrl::TextColor(grey);
    EXPECT_GE(Contrast(mid, grey), Contrast(pure, grey));
    EXPECT_EQ(mid.blue(), 255);
    EXPECT_LT(mid.red(), 255);
}

// What the list paints when the desktop's palette turns dark, and back.
TEST(PropertyList, PaintsItsRowsInTheBlueOfItsBase) {
    QWidget pane;
    pane.resize(400, 200);
    auto* list = new CPropertyListCtrl(&pane);
    list->resize(400, 200);
    list->SetColumnWidths(400);
    list->Rows()->Add("\u2588\u2588\u2588\u2588", "\u2588\u2588\u2588\u2588", true); // full blocks
    pane.show();
    auto painted = [&](const QColor& colour) {
        const QImage image = list->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
            }
        }
        return n;
    };
    const QColor pure(0, 0, 255);
    const QColor dark(30, 30, 30);
    const QColor tint = CPropertyListCtrl::TextColor(dark);
    EXPECT_GT(painted(pure), 100);

    QPalette night = pane.palette();
    night.setColor(QPalette::Base, dark);
    night.setColor(QPalette::Text, Qt::white);
    pane.setPalette(night);
    QCoreApplication::processEvents();
    EXPECT_GT(painted(tint), 100);
    EXPECT_EQ(painted(pure), 0);

    pane.setPalette(QPalette(QColor(239, 239, 239)));
    QCoreApplication::processEvents();
    EXPECT_GT(painted(pure), 100);
}

} // namespace
