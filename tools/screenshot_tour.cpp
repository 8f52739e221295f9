// ovra-screenshot-tour PORT DIR: the README's pictures. Runs the real main window on Qt's
// offscreen platform against a manager on 127.0.0.1:PORT (the demo simulator), walks it
// through every screen an operator sees and saves each as DIR/<name>.png.

#include "app/main_frame.h"
#include "app/manager_tool_bar.h"
#include "details/tab_ctrl_view.h"
#include "res/resource_ids.h"
#include "tree/server_tree.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QString g_dir;
int g_failures = 0;

void Pump(int milliseconds = 150) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

void Save(QWidget* widget, const char* name) {
    const QString path = g_dir + "/" + name + ".png";
    if (widget == nullptr || !widget->grab().save(path)) {
        std::fprintf(stderr, "ovra-screenshot-tour: could not save %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// Runs `open`, which shows a modal dialog; the dialog is saved once it is up, then closed.
template <typename Open>
void SaveModal(const char* name, Open&& open) {
    QTimer::singleShot(600, [name] {
        QWidget* dialog = QApplication::activeModalWidget();
        Save(dialog, name);
        if (dialog != nullptr) {
            dialog->close();
        }
    });
    open();
}

QModelIndex JobNamed(CServerTree* tree, const std::string& name) {
    for (int j = 0; j < tree->Items()->JobCount(); ++j) {
        if (tree->Items()->JobItem(j).name == name) {
            return tree->Items()->JobIndex(j);
        }
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("server");
    if (argc != 3) {
        std::fprintf(stderr, "usage: ovra-screenshot-tour PORT DIR\n");
        return 2;
    }
    g_dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    QDir().mkpath(g_dir);
    // a working directory of its own: the tour's settings and log cache stay out of the way
    const QString work = QDir::tempPath() + "/ovra-screenshot-tour";
    QDir(work).removeRecursively();
    QDir().mkpath(work);
    QDir::setCurrent(work);

    CMainFrame frame;
    frame.ConnectAtStart(std::string("127.0.0.1:") + argv[1]);
    if (!frame.Create()) {
        return 1;
    }
    frame.resize(1100, 700);
    frame.show();
    Pump(800);
    if (!frame.Session().SessionExists()) {
        std::fprintf(stderr, "ovra-screenshot-tour: no manager on port %s\n", argv[1]);
        return 1;
    }
    CServerTree* tree = frame.Tree();
    CTabCtrlView* details = frame.Details();
    Save(&frame, "manager");

    // the Jobs tab, its progress brought in by a tick of the live updates
    details->Tabs()->setCurrentIndex(CTabCtrlView::kJobsTab);
    Pump();
    frame.Timers().Fire(ids::kProgressTimer);
    Pump();
    Save(&frame, "jobs");
    details->Tabs()->setCurrentIndex(CTabCtrlView::kManagerStatusTab);

    const QModelIndex job = JobNamed(tree, "Logo_Spin");
    tree->expand(job);
    tree->expand(JobNamed(tree, "Ocean_Waves"));
    tree->SelectItem(job);
    Pump();
    Save(&frame, "job");

    details->Tabs()->setCurrentIndex(3);
    Pump();
    Save(&frame, "job-log");

    tree->SelectItem(tree->Items()->ServerIndex(job.row(), 3));
    Pump();
    Save(&frame, "server");

    SaveModal("schedule-editor", [&] { frame.Action(ids::kProperties)->trigger(); });
    tree->SelectItem(job);
    Pump();
    SaveModal("report", [&] { frame.Action(ids::kReport)->trigger(); });
    SaveModal("preferences", [&] { frame.Action(ids::kPreferences)->trigger(); });

    frame.Action(ids::kActivityMonitor)->trigger();
    Pump(2500); // its first reading comes a second after it opens
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != &frame && w->isVisible() && w->windowTitle() == "Local Server Activity Monitor") {
            Save(w, "activity-monitor");
        }
    }
    frame.close();
    return g_failures == 0 ? 0 : 1;
}
