// The queue tree on its own, driven with the mouse and keys: reordering jobs by dragging, the
// pop-up menu and the double click, against a window that records what reached it.

#include "res/icons.h"
#include "res/resource_ids.h"
#include "support/farm_bytes.h"
#include "tree/drag_picture.h"
#include "tree/server_tree.h"
#include "tree/tree_host.h"
#include "tree/tree_images.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <span>
#include <string>

namespace {

class FakeHost : public TreeHost {
  public:
    int32_t ReadOnly() override { return readOnly; }
    bool DropBefore() override { return dropBefore; }
    void SetActionInProgress(bool on) override {
        flag = on;
        flagChanges.push_back(on);
    }
    bool SessionExists() override { return session; }
    void TreeSelectionChanged(const QueueSelection& s) override {
        selections.push_back(s.kind == kKindNone   ? "(none)"
                             : s.kind == kKindRoot ? "Render Queue"
                             : s.kind == kKindJob  ? s.jobName
                                                   : s.serverName);
        if (onSelection) {
            onSelection();
        }
    }
    int SendJobOrder(const std::vector<int32_t>& ids) override {
        EXPECT_EQ(ids, model->JobOrder()); // the model's list is written as it is sent
        sent.push_back(ids);
        return sendResult;
    }
    void Refresh() override { ++refreshes; }
    void UpdateCommandUI() override { ++updates; }
    bool CommandEnabled(int commandId) override { return enabled[commandId]; }
    void RunCommand(int commandId) override { commands.push_back(commandId); }

    CServerTree* tree = nullptr;
    QueueModel* model = nullptr;
    int32_t readOnly = 0;
    bool dropBefore = false;
    bool session = true;
    bool flag = false;
    std::vector<bool> flagChanges;
    std::vector<std::string> selections;
    std::function<void()> onSelection;
    std::vector<std::vector<int32_t>> sent;
    int sendResult = 1;
    int refreshes = 0;
    int updates = 0;
    std::map<int, bool> enabled;
    std::vector<int> commands;
};

// The offscreen platform cannot grab the mouse or shape a window, and says so each time; the
// tree asks all the same, as it must on a real screen.
QtMessageHandler previousHandler = nullptr;
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith("This plugin does not support")) {
        return;
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, text);
    }
}

const char* const kLongName =
    "render-node-with-a-name-long-enough-to-run-past-the-right-edge.farm.example.com";

class TreeUi : public ::testing::Test {
  protected:
    void SetUp() override {
        previousHandler = qInstallMessageHandler(QuietPlatform);
        Load({"Job_A", "Job_B", "Job_C", "Job_D"});
    }
    void TearDown() override {
        QTest::mouseRelease(Viewport(), Qt::LeftButton); // never leave the test's button down
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        qInstallMessageHandler(previousHandler);
    }

    // A window holding the tree and an edit field, the tree filled with `jobs` (ids 101
    // upwards), each listing three servers.
    void Load(const std::vector<std::string>& jobs) {
        window = std::make_unique<QWidget>();
        window->resize(300, 260);
        tree = new CServerTree(window.get());
        tree->setGeometry(0, 0, 300, 220);
        edit = new QLineEdit(window.get());
        edit->setGeometry(0, 230, 300, 24);
        model = std::make_unique<QueueModel>();
        model->AppendServer(MakeServer("alpha", 1));
        model->AppendServer(MakeServer("beta", 2));
        model->AppendServer(MakeServer(kLongName, 3));
        for (size_t j = 0; j < jobs.size(); ++j) {
            const int job = model->AppendJob(MakeJob(jobs[j], 3, 101 + static_cast<int32_t>(j)));
            const JobServerEntry listed[] = {
                {1, kAssignedActive, 0, 0}, {2, kAssignedIdle, 0, 0}, {3, kAssignedIdle, 0, 0}};
            model->AddLoadedEntries(job, listed);
        }
        host = FakeHost();
        host.tree = tree;
        host.model = model.get();
        tree->Attach(*model, host);
        tree->Rebuild(*model, [](const CServerTree::JobReport&) { return 1; });
        tree->SetMenuRunner([this](QMenu& menu, const QPoint& at) { return RunMenu(menu, at); });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        tree->setFocus();
        tree->SelectItem(Items()->RootIndex()); // as a connection leaves it
        host.selections.clear();
    }

    QWidget* Viewport() const { return tree->viewport(); }
    QueueTreeModel* Items() const { return tree->Items(); }
    QModelIndex Job(const std::string& name) const {
        for (int j = 0; j < Items()->JobCount(); ++j) {
            if (Items()->JobItem(j).name == name) {
                return Items()->JobIndex(j);
            }
        }
        return QModelIndex();
    }
    QModelIndex Server(const std::string& job, int row) const {
        return Items()->ServerIndex(Job(job).row(), row);
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (int j = 0; j < Items()->JobCount(); ++j) {
            names.push_back(Items()->JobItem(j).name);
        }
        return names;
    }
    std::vector<int32_t> Ids(const std::vector<std::string>& names) const {
        std::vector<int32_t> ids;
        for (const auto& n : names) {
            ids.push_back(model->Job(model->FindJobByName(n)).record.jobId);
        }
        return ids;
    }
    // Every row the view shows, top to bottom.
    std::vector<std::string> VisibleRows() const {
        std::vector<std::string> rows;
        for (QModelIndex at = Items()->RootIndex(); at.isValid(); at = tree->indexBelow(at)) {
            rows.push_back(Items()->RawText(at));
        }
        return rows;
    }

    QPoint OnLabel(const QModelIndex& item) const {
        const TreeItemParts parts = tree->ItemParts(item);
        return QPoint(parts.label.left() + 3, parts.label.center().y());
    }
    QPoint RightOfText(const QModelIndex& item) const {
        const TreeItemParts parts = tree->ItemParts(item);
        return QPoint(parts.label.right() + 6, parts.label.center().y());
    }
    QPoint BelowItems() const {
        QModelIndex last = Items()->RootIndex();
        for (QModelIndex at = last; at.isValid(); at = tree->indexBelow(at)) {
            last = at;
        }
        return QPoint(tree->ItemParts(Job("Job_A")).item.left(),
                      tree->visualRect(last).bottom() + 12);
    }
    // Where the picture's corner goes to point at an item: on its icon, as the picture of a
    // job sits over the job's own icon.
    QPoint AtItem(const QModelIndex& item) const {
        return tree->ItemParts(item).item.topLeft() + QPoint(2, 2);
    }

    // Presses on the job's label and moves past the drag distance; the picture's corner then
    // follows the cursor at `offset`.
    void BeginDrag(const QModelIndex& item) {
        const QPoint press = OnLabel(item);
        QTest::mousePress(Viewport(), Qt::LeftButton, Qt::NoModifier, press);
        const QPoint moved = press + QPoint(QApplication::startDragDistance() + 1, 0);
        offset = moved - tree->ItemParts(item).item.topLeft();
        QTest::mouseMove(Viewport(), moved);
    }
    void MovePicture(const QPoint& corner) { QTest::mouseMove(Viewport(), corner + offset); }
    void ReleasePicture(const QPoint& corner) {
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, corner + offset);
    }
    void Drag(const QModelIndex& item, const std::vector<QPoint>& corners) {
        BeginDrag(item);
        for (const QPoint& c : corners) {
            MovePicture(c);
        }
        ReleasePicture(corners.back());
    }

    // However the drag ended: nothing of it is left, the scroll timer included, which runs
    // only while a drag is under way.
    void ExpectNoDragLeft() const {
        EXPECT_FALSE(tree->Dragging());
        EXPECT_FALSE(tree->Timers().IsRunning(ids::kDragScrollTimer));
        EXPECT_FALSE(host.flag);
        EXPECT_FALSE(tree->DropHighlight().isValid());
        EXPECT_EQ(tree->Picture()->Showing(), DragPicture::Kind::None);
        EXPECT_FALSE(tree->Picture()->isVisible());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }

    // --- the pop-up menu, read and answered without its event loop ---
    struct Entry {
        std::string text; // "-" for a separator
        bool enabled;
    };
    QAction* RunMenu(QMenu& menu, const QPoint& at) {
        ++menusShown;
        menuAt = at;
        updatesBeforeMenu = host.updates;
        entries.clear();
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            entries.push_back({a->isSeparator() ? "-" : a->text().toStdString(), a->isEnabled()});
            if (!a->isSeparator() && a->data().toInt() == choose) {
                chosen = a;
            }
        }
        return chosen;
    }
    void RightClick(const QPoint& point) {
        QTest::mousePress(Viewport(), Qt::RightButton, Qt::NoModifier, point);
        QTest::mouseRelease(Viewport(), Qt::RightButton, Qt::NoModifier, point);
    }
    void DoubleClick(const QPoint& point) {
        QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseDClick(Viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(Viewport(), Qt::LeftButton, Qt::NoModifier, point);
    }

    std::unique_ptr<QWidget> window;
    CServerTree* tree = nullptr;
    QLineEdit* edit = nullptr;
    std::unique_ptr<QueueModel> model;
    FakeHost host;
    QPoint offset;

    int choose = 0; // the command the menu answers; 0 dismisses it
    int menusShown = 0;
    QPoint menuAt;
    int updatesBeforeMenu = -1;
    std::vector<Entry> entries;
};

// --- dropping -----------------------------------------------------------------------------

TEST_F(TreeUi, WhereADroppedJobLands) {
    // Each way goes through picture positions (the last is the release): a job's name, the
    // root, below the last item, right of a job's text, a server of a job.
    struct Case {
        bool before;
        std::string dragged;
        std::vector<std::string> way;
        std::vector<std::string> order; // empty: unchanged, nothing sent
    } cases[] = {
        {false, "Job_A", {"Job_C"}, {"Job_B", "Job_C", "Job_A", "Job_D"}},
        {false, "Job_C", {"root"}, {"Job_C", "Job_A", "Job_B", "Job_D"}},
        {false, "Job_B", {"Job_A"}, {"Job_A", "Job_B", "Job_C", "Job_D"}}, // the same order
        {false, "Job_A", {"below"}, {"Job_B", "Job_C", "Job_D", "Job_A"}},
        {false, "Job_D", {"below"}, {"Job_A", "Job_B", "Job_C", "Job_D"}},
        {false, "Job_B", {"Job_B"}, {}},
        {false, "Job_A", {"Job_B", "server Job_C"}, {}},
        {false, "Job_A", {"Job_B", "right Job_C"}, {"Job_B", "Job_A", "Job_C", "Job_D"}},
        {false, "Job_A", {"Job_C", "below"}, {"Job_B", "Job_C", "Job_D", "Job_A"}},
        {true, "Job_A", {"Job_C"}, {"Job_B", "Job_A", "Job_C", "Job_D"}},
        {true, "Job_C", {"Job_A"}, {"Job_C", "Job_A", "Job_B", "Job_D"}},
        {true, "Job_C", {"Job_D"}, {"Job_A", "Job_B", "Job_C", "Job_D"}}, // the same order
        {true, "Job_C", {"root"}, {}},
        {true, "Job_A", {"Job_B", "root"}, {}},
        {true, "Job_A", {"below"}, {"Job_B", "Job_C", "Job_D", "Job_A"}},
        {true, "Job_D", {"Job_D"}, {}},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.before ? "BEFORE " : "AFTER ") + c.dragged;
        Load({"Job_A", "Job_B", "Job_C", "Job_D"});
        host.dropBefore = c.before;
        tree->expand(Job("Job_C"));
        std::vector<QPoint> corners;
        for (const std::string& w : c.way) {
            corners.push_back(w == "root"                  ? AtItem(Items()->RootIndex())
                              : w == "below"               ? BelowItems()
                              : w.rfind("right ", 0) == 0  ? RightOfText(Job(w.substr(6)))
                              : w.rfind("server ", 0) == 0 ? AtItem(Server(w.substr(7), 1))
                                                           : AtItem(Job(w)));
        }
        BeginDrag(Job(c.dragged));
        ASSERT_TRUE(tree->Dragging()) << label;
        EXPECT_TRUE(host.flag) << label;
        EXPECT_EQ(tree->Timers().Period(ids::kDragScrollTimer), 100) << label;
        for (const QPoint& p : corners) {
            MovePicture(p);
        }
        ReleasePicture(corners.back());

        const std::vector<std::string> unchanged = {"Job_A", "Job_B", "Job_C", "Job_D"};
        if (c.order.empty()) {
            EXPECT_EQ(Order(), unchanged) << label;
            EXPECT_TRUE(host.sent.empty()) << label;
            EXPECT_EQ(host.refreshes, 0) << label;
        } else {
            EXPECT_EQ(Order(), c.order) << label;
            ASSERT_EQ(host.sent.size(), 1u) << label;
            EXPECT_EQ(host.sent[0], Ids(c.order)) << label;
            EXPECT_EQ(host.refreshes, 1) << label;
            EXPECT_EQ(Items()->RawText(tree->SelectedItem()), c.dragged) << label;
            EXPECT_EQ(host.selections.back(), c.dragged) << label;
        }
        EXPECT_EQ(host.flagChanges, (std::vector<bool>{true, false})) << label;
        ExpectNoDragLeft();
    }
}

TEST_F(TreeUi, AFailedSendKeepsTheNewOrderWithoutARefresh) {
    host.sendResult = 0;
    Drag(Job("Job_A"), {AtItem(Job("Job_C"))});
    EXPECT_EQ(Order(), (std::vector<std::string>{"Job_B", "Job_C", "Job_A", "Job_D"}));
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.refreshes, 0);
    ExpectNoDragLeft();
}

TEST_F(TreeUi, AMovedJobKeepsItsServersAndEveryJobItsExpansion) {
    tree->expand(Job("Job_A"));
    tree->expand(Job("Job_B"));
    const TreeItemHandle oldHandle = Items()->JobItem(0).handle;
    const QPersistentModelIndex betaOfB = Server("Job_B", 1);
    Drag(Job("Job_A"), {AtItem(Job("Job_C"))});
    ASSERT_EQ(Order(), (std::vector<std::string>{"Job_B", "Job_C", "Job_A", "Job_D"}));
    // the view's rows, not only the model's: Job_B's servers moved up with it
    EXPECT_EQ(VisibleRows(),
              (std::vector<std::string>{"Render Queue", "Job_B", "alpha", "beta", kLongName,
                                        "Job_C", "Job_A", "alpha", "beta", kLongName, "Job_D"}));
    // an index kept on a server of a job that moved up with the drop still names it
    EXPECT_EQ(betaOfB, Server("Job_B", 1));
    // the model's job knows its item by the new handle
    const TreeItemHandle newHandle = Items()->JobItem(2).handle;
    EXPECT_NE(newHandle, oldHandle);
    EXPECT_EQ(model->FindJobByTreeItem(newHandle), model->FindJobByName("Job_A"));
    EXPECT_EQ(model->FindJobByTreeItem(oldHandle), -1);
}

TEST_F(TreeUi, ThePictureFollowsTheCursorAndTheSignShowsOutside) {
    BeginDrag(Job("Job_B"));
    const DragPicture* picture = tree->Picture();
    EXPECT_EQ(picture->Showing(), DragPicture::Kind::Item);
    // at first exactly over the item, the cursor hidden
    EXPECT_EQ(picture->pos(),
              Viewport()->mapToGlobal(tree->ItemParts(Job("Job_B")).item.topLeft()));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BlankCursor);

    MovePicture(AtItem(Job("Job_D")));
    EXPECT_EQ(picture->pos(), Viewport()->mapToGlobal(AtItem(Job("Job_D"))));
    EXPECT_EQ(tree->DropHighlight(), Job("Job_D"));

    // outside the tree the no-entry sign; the highlight stays where it was
    const QPoint outside(-60, 40);
    MovePicture(outside);
    EXPECT_EQ(picture->Showing(), DragPicture::Kind::Forbidden);
    EXPECT_EQ(picture->size(), QSize(kForbiddenImageSize, kForbiddenImageSize));
    EXPECT_EQ(picture->pos(), Viewport()->mapToGlobal(outside));
    EXPECT_EQ(tree->DropHighlight(), Job("Job_D"));

    MovePicture(AtItem(Job("Job_C")));
    EXPECT_EQ(picture->Showing(), DragPicture::Kind::Item);
    EXPECT_EQ(tree->DropHighlight(), Job("Job_C"));
    // a server takes the highlight away; so does the root when jobs land before their target
    tree->expand(Job("Job_A"));
    MovePicture(AtItem(Server("Job_A", 0)));
    EXPECT_FALSE(tree->DropHighlight().isValid());
    MovePicture(AtItem(Items()->RootIndex()));
    EXPECT_EQ(tree->DropHighlight(), Items()->RootIndex());
    host.dropBefore = true;
    MovePicture(AtItem(Job("Job_C")));
    MovePicture(AtItem(Items()->RootIndex()));
    EXPECT_FALSE(tree->DropHighlight().isValid());

    QTest::keyClick(tree, Qt::Key_Escape);
    ExpectNoDragLeft();
}

// What a drag changes on screen is drawn again: the dragged job, drawn plain while another
// row is the target, and drawn selected again when the drag ends.
TEST_F(TreeUi, TheDraggedJobIsDrawnAgainWhenTheTargetChanges) {
    struct PaintedRegion : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                region += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } painted;
    Viewport()->installEventFilter(&painted);
    const auto paintedAfter = [&](const std::function<void()>& step) {
        QApplication::processEvents();
        painted.region = QRegion();
        step();
        QApplication::processEvents();
        return painted.region;
    };
    const auto dragged = [&] { return tree->visualRect(Job("Job_B")); };
    BeginDrag(Job("Job_B"));
    EXPECT_TRUE(paintedAfter([&] { MovePicture(AtItem(Job("Job_D"))); }).contains(dragged()));
    EXPECT_TRUE(paintedAfter([&] { QTest::keyClick(tree, Qt::Key_Escape); }).contains(dragged()));
    Viewport()->removeEventFilter(&painted);
}

// The picture under the cursor shows the whole name, whatever its length.
TEST_F(TreeUi, TheDragPictureShowsTheWholeName) {
    Load({"Parked", "Failing", "Intro_Flythrough", "Logo_Spin"});
    for (const char* name : {"Parked", "Failing", "Intro_Flythrough", "Logo_Spin"}) {
        BeginDrag(Job(name));
        ASSERT_EQ(tree->Picture()->Showing(), DragPicture::Kind::Item) << name;
        EXPECT_GE(tree->Picture()->width(), tree->sizeHintForIndex(Job(name)).width()) << name;
        QTest::keyClick(tree, Qt::Key_Escape);
    }
}

// The tree follows the model it is attached to: a load through the model's notices rebuilds
// it as the jobs land, and a state set in the model shows in the icons without being asked.
TEST_F(TreeUi, TheTreeFollowsTheModelsNotices) {
    const auto image = [](const QModelIndex& i) { return i.data(kImageRole).toInt(); };
    const int before = image(Server("Job_B", 1));
    model->SetEntryState(model->FindJobByName("Job_B"), 1, kFailedRendering);
    EXPECT_NE(image(Server("Job_B", 1)), before);
    const int jobBefore = image(Job("Job_C"));
    model->SetJobState(model->FindJobByName("Job_C"), kJobComplete);
    EXPECT_NE(image(Job("Job_C")), jobBefore);

    model->BeginLoad();
    EXPECT_EQ(VisibleRows(), (std::vector<std::string>{"Render Queue"}));
    model->AppendServer(MakeServer("alpha", 1));
    const JobServerEntry listed[] = {{1, kAssignedActive, 0, 0}};
    model->AddLoadedEntries(model->AppendJob(MakeJob("Fresh", 1, 7)), listed);
    model->EndLoad(true);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Fresh"}));
    tree->expand(Job("Fresh"));
    EXPECT_EQ(VisibleRows(), (std::vector<std::string>{"Render Queue", "Fresh", "alpha"}));

    model->BeginLoad(); // a load that fails leaves only the root
    model->EndLoad(false);
    EXPECT_EQ(VisibleRows(), (std::vector<std::string>{"Render Queue"}));
}

TEST_F(TreeUi, ToolTipsSayWhatTheIconsMean) {
    model->SetJobState(model->FindJobByName("Job_A"), kJobActive);
    model->SetJobState(model->FindJobByName("Job_B"), kJobInactive);
    model->SetJobState(model->FindJobByName("Job_C"), kJobComplete);
    auto tip = [&](const QModelIndex& i) {
        return i.data(Qt::ToolTipRole).toString().toStdString();
    };
    EXPECT_EQ(tip(Job("Job_A")), "Active");
    EXPECT_EQ(tip(Server("Job_A", 0)), "Assigned and active");
    EXPECT_EQ(tip(Server("Job_A", 1)), "Assigned and idle for the moment");
    EXPECT_EQ(tip(Job("Job_B")), "Inactive");
    EXPECT_EQ(tip(Server("Job_B", 0)), "Inactive"); // not at work, whatever its assignment
    EXPECT_EQ(tip(Job("Job_C")), "Complete");
    EXPECT_EQ(tip(Server("Job_C", 2)), "Complete");
    EXPECT_EQ(tip(Items()->RootIndex()), "");
}

TEST(NoEntrySign, ARedSignOnTransparency) {
    const QImage sign = ForbiddenImage().toImage();
    ASSERT_EQ(sign.size(), QSize(kForbiddenImageSize, kForbiddenImageSize));
    EXPECT_EQ(qAlpha(sign.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(sign.pixel(19, 19)), 0);
    const QColor disc = sign.pixelColor(10, 3);
    EXPECT_EQ(disc.alpha(), 255);
    EXPECT_GT(disc.red(), 180);
    EXPECT_LT(disc.green(), 60);
    EXPECT_EQ(sign.pixelColor(10, 10), QColor(Qt::white)); // the bar across it
}

TEST_F(TreeUi, EveryWayADragIsCancelled) {
    auto other = std::make_unique<QWidget>();
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"released outside", [&] { ReleasePicture(QPoint(-60, 40)); }},
        {"Escape", [&] { QTest::keyClick(tree, Qt::Key_Escape); }},
        {"the focus went elsewhere", [&] { edit->setFocus(); }},
        {"another window became active",
         [&] {
             other->show();
             other->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
         }},
    };
    for (const auto& [name, cancel] : ways) {
        Load({"Job_A", "Job_B", "Job_C", "Job_D"});
        BeginDrag(Job("Job_B"));
        MovePicture(AtItem(Job("Job_D")));
        ASSERT_EQ(tree->DropHighlight(), Job("Job_D")) << name;
        ASSERT_TRUE(host.flag) << name;
        EXPECT_EQ(tree->Timers().Period(ids::kDragScrollTimer), 100) << name;
        if (std::string(name) != "released outside") {
            MovePicture(QPoint(-60, 40));
            MovePicture(AtItem(Job("Job_D")));
        }
        cancel();
        ExpectNoDragLeft();
        // a release after the end is a release like any other
        ReleasePicture(AtItem(Job("Job_D")));
        EXPECT_TRUE(host.sent.empty()) << name;
        EXPECT_EQ(host.refreshes, 0) << name;
        EXPECT_EQ(Order(), (std::vector<std::string>{"Job_A", "Job_B", "Job_C", "Job_D"})) << name;
        EXPECT_EQ(host.flagChanges, (std::vector<bool>{true, false})) << name;
        other->hide();
    }
}

TEST_F(TreeUi, TheRootAndServersAreSelectedButNotDragged) {
    tree->expand(Job("Job_A"));
    for (const QModelIndex& item : {Items()->RootIndex(), Server("Job_A", 1)}) {
        const std::string text = Items()->RawText(item);
        tree->SelectItem(Job("Job_D"));
        host.selections.clear();
        Drag(item, {AtItem(Job("Job_C"))});
        EXPECT_EQ(tree->SelectedItem(), item) << text;
        EXPECT_EQ(host.selections, std::vector<std::string>{text});
        EXPECT_TRUE(host.flagChanges.empty()) << text;
        EXPECT_TRUE(host.sent.empty()) << text;
        ExpectNoDragLeft();
    }
}

TEST_F(TreeUi, ReadOnlyADragSelectsNothingAndSendsNothing) {
    host.readOnly = 1;
    Drag(Job("Job_B"), {AtItem(Job("Job_D"))});
    EXPECT_EQ(tree->SelectedItem(), Items()->RootIndex());
    EXPECT_TRUE(host.selections.empty());
    EXPECT_TRUE(host.flagChanges.empty());
    EXPECT_TRUE(host.sent.empty());
    ExpectNoDragLeft();
    // a click, which waits for its release to select, still selects
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, OnLabel(Job("Job_C")));
    EXPECT_EQ(tree->SelectedItem(), Job("Job_C"));
}

TEST_F(TreeUi, HeldAboveOrBelowTheTreeScrollsOneLinePerTick) {
    std::vector<std::string> jobs;
    for (int j = 0; j < 30; ++j) {
        jobs.push_back("Job_" + std::to_string(100 + j));
    }
    Load(jobs);
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 5);
    tree->Timers().Fire(ids::kDragScrollTimer); // no drag: nothing to scroll
    EXPECT_EQ(bar->value(), 0);

    BeginDrag(Job("Job_100"));
    const int x = tree->ItemParts(Job("Job_100")).item.left();
    MovePicture(QPoint(x, -20)); // above, with the root at the top: no scrolling
    for (int i = 0; i < 3; ++i) {
        tree->Timers().Fire(ids::kDragScrollTimer);
    }
    EXPECT_EQ(bar->value(), 0);

    MovePicture(QPoint(x, Viewport()->height() + 20));
    for (int tick = 1; tick <= 3; ++tick) {
        tree->Timers().Fire(ids::kDragScrollTimer);
        EXPECT_EQ(bar->value(), tick);
        EXPECT_EQ(tree->Picture()->Showing(), DragPicture::Kind::Forbidden);
    }
    for (int i = 0; i < 100; ++i) {
        tree->Timers().Fire(ids::kDragScrollTimer);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(VisibleRows().back(), "Job_129");
    EXPECT_TRUE(tree->visualRect(Job("Job_129")).bottom() < Viewport()->height());

    MovePicture(QPoint(x, -20)); // above, with a job at the top
    tree->Timers().Fire(ids::kDragScrollTimer);
    EXPECT_EQ(bar->value(), bar->maximum() - 1);
    // back inside, the requests are gone
    MovePicture(QPoint(x, 40));
    tree->Timers().Fire(ids::kDragScrollTimer);
    EXPECT_EQ(bar->value(), bar->maximum() - 1);

    ReleasePicture(QPoint(-60, 40));
    ExpectNoDragLeft();
    EXPECT_TRUE(host.sent.empty());
}

TEST_F(TreeUi, ASelectionThatLosesTheConnectionEndsTheDrag) {
    bool armed = false;
    host.onSelection = [&] {
        if (armed) {
            armed = false;
            tree->DeleteAllItems();
            model->ClearQueue();
            host.session = false;
        }
    };
    // at the start: the dragged job's selection fills the details pane
    armed = true;
    Drag(Job("Job_B"), {AtItem(Job("Job_D"))});
    EXPECT_EQ(Items()->ItemCount(), 0);
    EXPECT_TRUE(host.flagChanges.empty());
    EXPECT_TRUE(host.sent.empty());
    ExpectNoDragLeft();

    // at the drop: the moved job's selection
    auto onSelection = host.onSelection;
    Load({"Job_A", "Job_B", "Job_C", "Job_D"});
    host.onSelection = onSelection;
    BeginDrag(Job("Job_B"));
    MovePicture(AtItem(Job("Job_D")));
    armed = true;
    ReleasePicture(AtItem(Job("Job_D")));
    EXPECT_EQ(Items()->ItemCount(), 0);
    EXPECT_TRUE(host.sent.empty());
    EXPECT_EQ(host.refreshes, 0);
    EXPECT_EQ(host.flagChanges, (std::vector<bool>{true, false}));
    ExpectNoDragLeft();
}

// --- the pop-up menu ----------------------------------------------------------------------

TEST_F(TreeUi, ARightClickSelectsTheItemAndOpensTheMenuPastItsText) {
    host.enabled = {{ids::kConnect, false},    {ids::kDeactivate, true},  {ids::kDelete, true},
                    {ids::kReport, true},      {ids::kProperties, false}, {ids::kExpandAll, false},
                    {ids::kCollapseAll, false}};
    const QPoint click = OnLabel(Job("Job_C"));
    RightClick(click);
    ASSERT_EQ(menusShown, 1);
    EXPECT_EQ(tree->SelectedItem(), Job("Job_C"));
    EXPECT_EQ(host.selections, (std::vector<std::string>{"Job_C"}));
    EXPECT_EQ(updatesBeforeMenu, 1); // the enabling ran first
    const std::vector<std::pair<std::string, bool>> expected = {{"Connect", false},
                                                                {"-", true},
                                                                {"Activate/Deactivate", true},
                                                                {"Retry Failed Servers", false},
                                                                {"Delete", true},
                                                                {"Report...", true},
                                                                {"-", true},
                                                                {"Expand All", true},
                                                                {"Collapse All", true},
                                                                {"-", true},
                                                                {"Properties...", false}};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].text, expected[i].first) << i;
        if (expected[i].first != "-") {
            EXPECT_EQ(entries[i].enabled, expected[i].second) << expected[i].first;
        }
    }
    // just past the end of the text, at the cursor's height
    const int textEnd = tree->ItemParts(Job("Job_C")).label.right() + 1;
    EXPECT_EQ(menuAt, Viewport()->mapToGlobal(QPoint(textEnd + 1, click.y())));

    // a name that runs out of view: at the cursor, 10 pixels lower
    tree->expand(Job("Job_A"));
    const QPoint onLong = OnLabel(Server("Job_A", 2));
    ASSERT_GT(tree->ItemParts(Server("Job_A", 2)).label.right(), Viewport()->width());
    RightClick(onLong);
    EXPECT_EQ(menuAt, Viewport()->mapToGlobal(onLong) + QPoint(0, 10));

    // read-only, the menu still opens; the window's rules gray what it must
    host.readOnly = 1;
    RightClick(OnLabel(Job("Job_D")));
    EXPECT_EQ(menusShown, 3);
}

// Each entry is enabled exactly as the window's rule for its command says, whichever way the
// rule goes; Expand All and Collapse All are always offered.
TEST_F(TreeUi, TheMenusEnablingFollowsTheWindowsRules) {
    const int commands[] = {ids::kConnect, ids::kDeactivate, ids::kRetryFailed,
                            ids::kDelete,  ids::kReport,     ids::kProperties};
    for (bool rule : {false, true}) {
        for (int id : commands) {
            host.enabled[id] = rule;
        }
        host.enabled[ids::kExpandAll] = host.enabled[ids::kCollapseAll] = false;
        RightClick(OnLabel(Job("Job_B")));
        ASSERT_EQ(entries.size(), 11u);
        for (const Entry& e : entries) {
            if (e.text == "-") {
                continue;
            }
            const bool always = e.text == "Expand All" || e.text == "Collapse All";
            EXPECT_EQ(e.enabled, always || rule) << e.text << " with the rule " << rule;
        }
    }
}

TEST_F(TreeUi, ARightClickBesideTheItemsDoesNothing) {
    for (const QPoint& p : {BelowItems(), RightOfText(Job("Job_B")),
                            QPoint(tree->ItemParts(Job("Job_B")).item.left() - 9,
                                   tree->ItemParts(Job("Job_B")).item.center().y())}) {
        ASSERT_FALSE(tree->HitTest(p).OnItem());
        RightClick(p);
    }
    EXPECT_EQ(menusShown, 0);
    EXPECT_TRUE(host.selections.empty());
    EXPECT_EQ(tree->SelectedItem(), Items()->RootIndex());
}

TEST_F(TreeUi, AChosenEntryRunsTheWindowsCommandWhereItApplies) {
    struct Case {
        std::string item; // "root", a job, or "server" (one under Job_A)
        int command;      // 0 dismisses the menu
        bool runs;
    } cases[] = {
        {"server", ids::kProperties, true},  {"Job_B", ids::kProperties, false},
        {"Job_B", ids::kReport, true},       {"root", ids::kReport, false},
        {"root", ids::kConnect, true},       {"Job_B", ids::kDelete, true},
        {"Job_B", ids::kDeactivate, true},   {"root", ids::kExpandAll, true},
        {"server", ids::kCollapseAll, true}, {"Job_B", 0, false},
    };
    tree->expand(Job("Job_A"));
    for (const Case& c : cases) {
        host.commands.clear();
        choose = c.command;
        const QModelIndex item = c.item == "root"     ? Items()->RootIndex()
                                 : c.item == "server" ? Server("Job_A", 0)
                                                      : Job(c.item);
        RightClick(OnLabel(item));
        EXPECT_EQ(host.commands, c.runs ? std::vector<int>{c.command} : std::vector<int>{})
            << c.item << " " << c.command;
    }
}

// The menu's event loop may run the auto refresh: the tree holds the window's flag so that it
// skips, and a tree rebuilt all the same under the menu gets no command for another item.
TEST_F(TreeUi, AMenuCommandActsOnTheClickedItemOrOnNothing) {
    host.enabled = {{ids::kDelete, true}};
    choose = ids::kDelete;
    bool flagWhileUp = false;
    tree->SetMenuRunner([&](QMenu& menu, const QPoint& at) {
        flagWhileUp = host.flag;
        return RunMenu(menu, at);
    });
    RightClick(OnLabel(Job("Job_B")));
    EXPECT_TRUE(flagWhileUp);
    EXPECT_FALSE(host.flag);
    EXPECT_EQ(host.commands, std::vector<int>{ids::kDelete});

    struct Case {
        const char* what;
        std::function<void()> underTheMenu;
        bool runs;
    } cases[] = {
        {"the clicked job gone, the selection on the one after it",
         [&] {
             model->RemoveJob(model->FindJobByName("Job_C"));
             tree->Rebuild(*model, [](const CServerTree::JobReport&) { return 1; });
             tree->SelectItem(Job("Job_D"));
         },
         false},
        {"the tree rebuilt, the clicked job selected again",
         [&] {
             tree->Rebuild(*model, [](const CServerTree::JobReport&) { return 1; });
             tree->SelectItem(Job("Job_C"));
         },
         true},
        {"the connection lost", [&] { host.session = false; }, false},
    };
    for (const Case& c : cases) {
        Load({"Job_A", "Job_B", "Job_C", "Job_D"});
        host.enabled = {{ids::kDelete, true}};
        tree->SetMenuRunner([&](QMenu& menu, const QPoint& at) {
            c.underTheMenu();
            return RunMenu(menu, at);
        });
        RightClick(OnLabel(Job("Job_C")));
        EXPECT_EQ(host.commands, c.runs ? std::vector<int>{ids::kDelete} : std::vector<int>{})
            << c.what;
    }
}

TEST_F(TreeUi, NoMenuWhenTheSelectionLostTheConnection) {
    host.onSelection = [&] {
        tree->DeleteAllItems();
        model->ClearQueue();
        host.session = false;
    };
    RightClick(OnLabel(Job("Job_B")));
    EXPECT_EQ(menusShown, 0);
    EXPECT_EQ(Items()->ItemCount(), 0);
}

// --- the double click and the Delete key --------------------------------------------------

TEST_F(TreeUi, ADoubleClickOpensAServersPropertiesAndOnlyTurnsAJob) {
    tree->expand(Job("Job_A"));
    DoubleClick(OnLabel(Server("Job_A", 1)));
    EXPECT_EQ(host.commands, std::vector<int>{ids::kProperties});

    host.commands.clear();
    DoubleClick(QPoint(tree->ItemParts(Server("Job_A", 1)).item.left() - 5,
                       tree->ItemParts(Server("Job_A", 1)).item.center().y()));
    EXPECT_EQ(tree->SelectedItem(), Server("Job_A", 1));
    EXPECT_TRUE(host.commands.empty()); // beside the label

    DoubleClick(OnLabel(Job("Job_B")));
    EXPECT_TRUE(tree->isExpanded(Job("Job_B")));
    DoubleClick(OnLabel(Job("Job_B")));
    EXPECT_FALSE(tree->isExpanded(Job("Job_B")));
    DoubleClick(OnLabel(Items()->RootIndex()));
    EXPECT_TRUE(host.commands.empty());

    QTest::keyClick(tree, Qt::Key_Delete);
    EXPECT_EQ(host.commands, std::vector<int>{ids::kDelete});
}

} // namespace

// Jobs whose rows are worked out as the load reports them get the rows, images and handles a
// load that reports nothing gets; a failed load leaves the root alone however far it came.
TEST(TreeRebuild, JobsReportedDuringTheLoadGetTheItemsOfALateBuild) {
    struct Row {
        std::string name;
        TreeItemHandle handle, firstServer;
        std::vector<std::pair<uint32_t, int>> servers;
        std::vector<TreeItemHandle> entryHandles;
        bool operator==(const Row&) const = default;
    };
    const std::vector<std::vector<int>> reports = {{}, {0, 1, 2}, {1}, {2, 2}, {0, 0, 1}};
    auto rebuild = [](const std::vector<int>& report, bool fail, std::vector<Row>& rows) {
        QueueModel model;
        CServerTree tree;
        const bool ok = tree.Rebuild(model, [&](const CServerTree::JobReport& jobLoaded) {
            model.AppendServer(MakeServer("beta", 2));
            model.AppendServer(MakeServer("alpha", 1));
            const JobServerEntry listed[] = {{1, kAssignedActive, 0, 0}, {9, kAssignedIdle, 0, 0}};
            for (int j = 0; j < 3; ++j) {
                const int job = model.AppendJob(MakeJob("job" + std::to_string(j), 2, 101 + j));
                model.AddLoadedEntries(job, std::span(listed).first(j == 1 ? 1 : 2));
                for (size_t r = 0; r < report.size(); ++r) {
                    if (report[r] == job) {
                        jobLoaded(job);
                    }
                }
            }
            return fail ? 0 : 1;
        });
        for (int j = 0; j < tree.Items()->JobCount(); ++j) {
            const TreeJobItem& item = tree.Items()->JobItem(j);
            Row row{item.name, item.handle, item.firstServerHandle, {}, {}};
            for (const TreeServerItem& s : tree.Items()->ServerRows(j)) {
                row.servers.emplace_back(s.Name(), s.Image());
            }
            for (size_t e = 0; e < model.Job(j).entries.size(); ++e) {
                row.entryHandles.push_back(model.Job(j).EntryItem(e));
            }
            rows.push_back(row);
        }
        return ok ? tree.Items()->ItemCount() : -tree.Items()->ItemCount();
    };
    std::vector<Row> late;
    ASSERT_EQ(rebuild({}, false, late), 1 + 3 + 2 + 2 + 2);
    for (const auto& report : reports) {
        std::vector<Row> rows;
        EXPECT_EQ(rebuild(report, false, rows), 1 + 3 + 2 + 2 + 2);
        EXPECT_EQ(rows, late);
        rows.clear();
        EXPECT_EQ(rebuild(report, true, rows), -1) << "only the root after a failed load";
        EXPECT_TRUE(rows.empty());
    }
}

// The server rows of a load are made when first shown, from the queue: whatever changed in
// between (a state set on an entry or a job, a job moved or removed), each row then shows the
// server and the image of its entry as the queue has them, and a row made follows later states.
TEST(TreeRows, RowsMadeWhenShownShowTheQueueAsItStands) {
    QueueModel model;
    CServerTree tree;
    FakeHost host;
    host.tree = &tree;
    host.model = &model;
    tree.Attach(model, host);
    ASSERT_TRUE(tree.Rebuild(model, [&](const CServerTree::JobReport&) {
        model.AppendServer(MakeServer("beta", 2));
        model.AppendServer(MakeServer("alpha", 1));
        model.AppendServer(MakeServer("gamma", 3));
        for (int j = 0; j < 4; ++j) {
            const JobServerEntry listed[] = {
                {1, kAssignedActive, 0, 0}, {2, kAssignedIdle, 0, 0}, {3, kFailedRendering, 0, 0}};
            model.AddLoadedEntries(model.AppendJob(MakeJob("job" + std::to_string(j), 3, 101 + j)),
                                   listed);
        }
        return 1;
    }));
    model.SetEntryState(1, 2, kAssignedActive);
    model.SetJobState(2, kJobInactive);
    // a drag: the row moves and takes a new handle, which the model learns
    const TreeItemHandle dragged = tree.Items()->JobItem(3).handle;
    model.SetJobTreeItem(model.FindJobByTreeItem(dragged), tree.Items()->MoveJob(3, 0));
    model.RemoveJob(1);
    auto expectAsQueue = [&](const char* when) {
        ASSERT_EQ(tree.Items()->JobCount(), model.JobCount()) << when;
        for (int row = 0; row < tree.Items()->JobCount(); ++row) {
            const TreeJobItem& item = tree.Items()->JobItem(row);
            const int job = model.FindJobByTreeItem(item.handle);
            ASSERT_GE(job, 0) << when;
            const JobEntry& entry = model.Job(job);
            const std::vector<TreeServerItem>& rows = tree.Items()->ServerRows(row);
            ASSERT_EQ(rows.size(), entry.entries.size()) << when;
            for (size_t e = 0; e < rows.size(); ++e) {
                EXPECT_EQ(tree.Items()->ServerName(static_cast<int32_t>(rows[e].Name())),
                          QString::fromUtf8(
                              FieldText(model
                                            .Servers()[static_cast<size_t>(
                                                model.FindServerById(entry.entries[e].serverId))]
                                            .name)))
                    << when << " job " << item.name << " row " << e;
                EXPECT_EQ(rows[e].Image(), ServerImage(entry.record.state, entry.entries[e].state))
                    << when << " job " << item.name << " row " << e;
            }
        }
    };
    expectAsQueue("made after the changes");
    model.SetEntryState(model.FindJobByName("job0"), 1, kFailedConnection);
    model.SetJobState(model.FindJobByName("job3"), kJobComplete);
    expectAsQueue("made before the changes");
}

namespace {

// Expand All opens every job in one layout instead of one per job; on a big farm the jobs
// down to the bottom of the viewport, the rest from the event loop. What the operator sees must
// be what opening them one by one gives: at once the same rows in the viewport, and once every
// job is open the same items open, the same rows in the same places, the same selection and
// scroll position, the same items reported as opened. Random farms (jobs without servers, rows
// hidden by the filter, every fourth one too big to lay out at once) against the literal walk.
TEST(TreeExpandAll, OpensWhatOpeningEachJobOpens) {
    std::mt19937 rng(25);
    for (int round = 0; round < 24; ++round) {
        const bool big = round % 4 == 3;
        QueueModel model;
        const int servers =
            big ? 180 + static_cast<int>(rng() % 20) : 1 + static_cast<int>(rng() % 6);
        for (int s = 1; s <= servers; ++s) {
            model.AppendServer(MakeServer("node" + std::to_string(s), static_cast<uint32_t>(s)));
        }
        const int jobs = big ? 100 + static_cast<int>(rng() % 20) : static_cast<int>(rng() % 40);
        for (int j = 0; j < jobs; ++j) {
            std::vector<JobServerEntry> listed;
            for (int s = 1; s <= servers; ++s) {
                if (rng() % 3 != 0) {
                    listed.push_back({static_cast<uint32_t>(s), kAssignedIdle, 0, 0});
                }
            }
            // on a big farm the filter keeps most jobs
            const std::string name =
                "job" + std::to_string(j) + (big && rng() % 5 != 0 ? "_kept" : "");
            const int job =
                model.AppendJob(MakeJob(name, static_cast<int32_t>(listed.size()), j + 1));
            model.AddLoadedEntries(job, listed);
        }
        if (rng() % 4 == 0) {
            model.AppendServer(MakeServer("late", 99)); // jobs without rows for it
        }
        QWidget window;
        window.resize(420, 200);
        FakeHost hosts[2];
        CServerTree* trees[2];
        std::vector<std::string> opened[2];
        const std::string filter = rng() % 3 != 0 ? "" : big ? "_kept" : std::to_string(rng() % 10);
        const bool rootOpen = rng() % 5 != 0;
        std::vector<int> open;
        for (int j = 0; j < jobs; ++j) {
            if (rng() % 4 == 0) {
                open.push_back(j);
            }
        }
        const auto pick = static_cast<uint32_t>(rng());
        const auto scroll = static_cast<uint32_t>(rng());
        for (int t = 0; t < 2; ++t) {
            CServerTree* tree = new CServerTree(&window);
            trees[t] = tree;
            tree->setGeometry(t * 210, 0, 200, 200);
            hosts[t].tree = tree;
            hosts[t].model = &model;
            tree->Attach(model, hosts[t]);
            tree->Rebuild(model, [](const CServerTree::JobReport&) { return 1; });
            tree->SetFilter(filter);
            if (!rootOpen) {
                tree->collapse(tree->Items()->RootIndex());
            }
            for (const int j : open) {
                tree->expand(tree->Items()->JobIndex(j));
            }
            // the same item selected in both: the root, a job or one of its servers
            QModelIndex selected = tree->Items()->RootIndex();
            if (jobs > 0 && pick % 3 != 0) {
                const int j = static_cast<int>(pick % static_cast<uint32_t>(jobs));
                const int rows = tree->model()->rowCount(tree->Items()->JobIndex(j));
                selected = pick % 3 == 1 || rows == 0
                               ? tree->Items()->JobIndex(j)
                               : tree->Items()->ServerIndex(j, static_cast<int>(pick % rows));
            }
            tree->SelectItem(selected);
            QScrollBar* bar = tree->verticalScrollBar();
            bar->setValue(bar->maximum() > 0 ? static_cast<int>(scroll % (bar->maximum() + 1)) : 0);
            QObject::connect(tree, &QTreeView::expanded, tree,
                             [&opened, t, tree](const QModelIndex& i) {
                                 opened[t].push_back(tree->Items()->RawText(i));
                             });
        }
        window.show();
        QCoreApplication::processEvents();

        trees[0]->ExpandAll();
        if (big && filter.empty()) {
            EXPECT_TRUE(trees[0]->ExpandAllPending()) << "round " << round; // too big at once
        }
        CServerTree& literal = *trees[1];
        literal.expand(literal.Items()->RootIndex());
        for (int j = 0; j < literal.Items()->JobCount(); ++j) {
            literal.expand(literal.Items()->JobIndex(j));
        }

        // what the window shows as soon as the command returns
        const std::string at = "round " + std::to_string(round);
        std::vector<std::string> shown[2];
        for (int t = 0; t < 2; ++t) {
            const int bottom = trees[t]->viewport()->height();
            for (QModelIndex i = trees[t]->indexAt(QPoint(0, 0));
                 i.isValid() && trees[t]->visualRect(i).top() < bottom;
                 i = trees[t]->indexBelow(i)) {
                shown[t].push_back(trees[t]->Items()->RawText(i) + "@" +
                                   std::to_string(trees[t]->visualRect(i).top()));
            }
        }
        EXPECT_EQ(shown[0], shown[1]) << at;
        EXPECT_EQ(trees[0]->verticalScrollBar()->value(), trees[1]->verticalScrollBar()->value())
            << at;
        QCoreApplication::processEvents();
        while (trees[0]->ExpandAllPending()) {
            QCoreApplication::processEvents();
        }

        std::vector<std::string> rows[2];
        for (int t = 0; t < 2; ++t) {
            const QueueTreeModel& items = *trees[t]->Items();
            EXPECT_TRUE(trees[t]->isExpanded(items.RootIndex())) << at;
            for (QModelIndex i = items.RootIndex(); i.isValid(); i = trees[t]->indexBelow(i)) {
                rows[t].push_back(items.RawText(i) + "@" +
                                  std::to_string(trees[t]->visualRect(i).top()));
            }
        }
        EXPECT_EQ(rows[0], rows[1]) << at;
        // a big farm reports the jobs hidden by the filter with the first ones
        std::sort(opened[0].begin(), opened[0].end());
        std::sort(opened[1].begin(), opened[1].end());
        EXPECT_EQ(opened[0], opened[1]) << at;
        for (int j = 0; j < jobs; ++j) {
            EXPECT_EQ(trees[0]->isExpanded(trees[0]->Items()->JobIndex(j)),
                      trees[1]->isExpanded(trees[1]->Items()->JobIndex(j)))
                << at;
        }
        EXPECT_EQ(trees[0]->SelectedItem().row(), trees[1]->SelectedItem().row()) << at;
        EXPECT_EQ(trees[0]->Items()->RawText(trees[0]->SelectedItem()),
                  trees[1]->Items()->RawText(trees[1]->SelectedItem()))
            << at;
        EXPECT_EQ(hosts[0].selections, hosts[1].selections) << at;
        EXPECT_EQ(trees[0]->verticalScrollBar()->value(), trees[1]->verticalScrollBar()->value())
            << at;
        EXPECT_EQ(trees[0]->verticalScrollBar()->maximum(),
                  trees[1]->verticalScrollBar()->maximum())
            << at;
        for (CServerTree* tree : trees) {
            tree->Detach();
        }
    }
}

// What comes before Expand All has opened every job of a big farm acts on the tree as if they
// were all open: a key and the scroll bar go through the whole tree, a Refresh keeps
// every job open, a change of rows or of the filter leaves none closed; only Collapse All and
// closing a job by hand close them.
TEST(TreeExpandAll, WhatComesBeforeTheLastJobOpensSeesThemAllOpen) {
    constexpr int kJobs = 100;
    QueueModel model;
    std::vector<JobServerEntry> listed;
    for (uint32_t s = 1; s <= 100; ++s) {
        model.AppendServer(MakeServer("node" + std::to_string(s), s));
        listed.push_back({s, kAssignedIdle, 0, 0});
    }
    for (int j = 0; j < kJobs; ++j) {
        const std::string name = "job" + std::to_string(j) + (j % 7 == 3 ? "" : "_kept");
        model.AddLoadedEntries(model.AppendJob(MakeJob(name, 100, j + 1)), listed);
    }
    constexpr int kLast = kJobs - 1;
    auto all = [](int) { return true; };
    struct Case {
        const char* what;
        std::function<void(CServerTree&)> act;
        std::function<bool(int job)> open;
        std::function<void(CServerTree&)> after = [](CServerTree&) {};
    };
    const Case cases[] = {
        {"nothing: the event loop opens them", [](CServerTree&) {}, all},
        {"the End key",
         [](CServerTree& tree) {
             QTest::keyClick(&tree, Qt::Key_End);
             EXPECT_EQ(tree.SelectedItem(), tree.Items()->ServerIndex(kJobs - 1, 99));
         },
         all},
        {"the scroll bar's slider dragged to the bottom",
         [](CServerTree& tree) {
             QScrollBar* bar = tree.verticalScrollBar();
             const QPoint slider(bar->width() / 2, bar->width() + 3); // below the arrow, at the top
             QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, slider);
             QTest::mouseMove(bar, QPoint(slider.x(), bar->height() - 1));
             QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier,
                                 QPoint(slider.x(), bar->height() - 1));
             QCoreApplication::processEvents();
             EXPECT_EQ(bar->value(), bar->maximum());
             EXPECT_EQ(tree.indexAt(QPoint(0, tree.viewport()->height() - 2)),
                       tree.Items()->ServerIndex(kJobs - 1, 99));
         },
         all},
        {"a Refresh",
         [&model](CServerTree& tree) {
             const TreeViewState state = tree.SaveViewState();
             EXPECT_EQ(state.expanded.size(), size_t{kJobs});
             tree.Rebuild(model, [](const CServerTree::JobReport&) { return 1; });
             tree.RestoreViewState(state);
         },
         all},
        {"the filter",
         [](CServerTree& tree) {
             tree.SetFilter("_kept");
             EXPECT_TRUE(tree.isRowHidden(3, tree.Items()->RootIndex()));
         },
         all},
        {"a job going",
         [](CServerTree& tree) { tree.JobRemoved(0, tree.Items()->JobItem(0).name); }, all},
        {"a job opened and closed by hand",
         [](CServerTree& tree) {
             tree.expand(tree.Items()->JobIndex(kLast));
             tree.collapse(tree.Items()->JobIndex(kLast));
         },
         [](int job) { return job != kLast; }},
        {"Collapse All", [](CServerTree& tree) { tree.CollapseAll(); }, [](int) { return false; }},
        {"the last job selected (from the jobs table), which then stays in view",
         [](CServerTree& tree) { tree.SelectItem(tree.Items()->JobIndex(kLast)); }, all,
         [](CServerTree& tree) {
             EXPECT_TRUE(
                 tree.viewport()->rect().contains(tree.visualRect(tree.Items()->JobIndex(kLast))));
         }},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(200, 200);
        FakeHost host;
        auto* tree = new CServerTree(&window);
        tree->setGeometry(0, 0, 200, 200);
        host.tree = tree;
        host.model = &model;
        tree->Attach(model, host);
        tree->Rebuild(model, [](const CServerTree::JobReport&) { return 1; });
        window.show();
        QCoreApplication::processEvents();
        tree->ExpandAll();
        ASSERT_TRUE(tree->ExpandAllPending()) << c.what;
        c.act(*tree);
        while (tree->ExpandAllPending()) {
            QCoreApplication::processEvents();
        }
        for (int j = 0; j < tree->Items()->JobCount(); ++j) {
            const int job = model.FindJobByName(tree->Items()->JobItem(j).name);
            EXPECT_EQ(tree->isExpanded(tree->Items()->JobIndex(j)), c.open(job))
                << c.what << ", job " << job;
        }
        c.after(*tree);
        tree->Detach();
    }
}

// A server row says it never has children, so the view lays it out without asking more; the
// root and the jobs, even a job without servers, may have some.
TEST(TreeExpandAll, OnlyServerRowsNeverHaveChildren) {
    QueueModel model;
    model.AppendServer(MakeServer("alpha", 1));
    const JobServerEntry listed[] = {{1, kAssignedIdle, 0, 0}};
    model.AddLoadedEntries(model.AppendJob(MakeJob("shot", 1, 1)), listed);
    model.AppendJob(MakeJob("empty", 0, 2));
    CServerTree tree;
    tree.Rebuild(model, [](const CServerTree::JobReport&) { return 1; });
    const QueueTreeModel& items = *tree.Items();
    auto never = [&](const QModelIndex& i) {
        return items.flags(i).testFlag(Qt::ItemNeverHasChildren);
    };
    EXPECT_FALSE(never(items.RootIndex()));
    EXPECT_FALSE(never(items.JobIndex(0)));
    EXPECT_FALSE(never(items.JobIndex(1)));
    EXPECT_TRUE(never(items.ServerIndex(0, 0)));
    EXPECT_EQ(items.flags(items.ServerIndex(0, 0)) & ~Qt::ItemNeverHasChildren,
              Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(items.flags(QModelIndex()), Qt::NoItemFlags);
}

} // namespace
