#pragma once
// The benchmarks' main window: created, shown on the offscreen platform at `size`, its
// manager box naming 127.0.0.1 at `port`, ready for OnConnect.

#include "app/main_frame.h"
#include "app/manager_tool_bar.h"

#include <QComboBox>
#include <QCoreApplication>

inline bool ShowWindowFor(CMainFrame& frame, uint16_t port, int width, int height) {
    if (!frame.Create()) {
        return false;
    }
    frame.resize(width, height);
    frame.show();
    QCoreApplication::processEvents();
    frame.Session().SetManagerPort(port);
    frame.ToolBar()->ManagerBox()->setEditText("127.0.0.1");
    return true;
}
