#pragma once
// The schedule dialogs against a scripted manager: a session on a recording window, a farm
// of three servers of which two have names that differ only in letter case, real mouse
// events routed through the dialogs' windows, and a way to act on a modal dialog once the
// code under test has opened it.

// Mouse events go through the window system, so grabs and hit-testing of child widgets are
// what the program meets, not a direct call on one widget.
#define QTEST_QPA_MOUSE_HANDLING

#include "control/apply_properties_dlg.h"
#include "control/server_properties_dlg.h"
#include "support/session_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>

inline constexpr uint32_t kRender01 = 0x0A000001u;     // "Render01"
inline constexpr uint32_t kRender01Twin = 0x0A000002u; // "RENDER01"
inline constexpr uint32_t kOther = 0x0A000003u;        // "other"

// The requests as their layout says, written out here rather than taken from the builders.
inline Bytes GwksBytes(uint32_t server) {
    return ByteWriter().Text("GWKS").Raw(std::array<uint8_t, 4>{}).Uint32(server).Take();
}
inline Bytes SwksBytes(uint32_t server, const WeekSchedule& s) {
    return ByteWriter()
        .Text("SWKS")
        .Raw(std::array<uint8_t, 4>{})
        .Uint32(server)
        .Raw(s.hours)
        .Int32(s.attendedPriority)
        .Int32(s.unattendedPriority)
        .Take();
}

template <typename W = QPushButton>
W* ControlOf(const QWidget& dialog, int id) {
    return dialog.findChild<W*>(QString("control%1").arg(id));
}

inline void Click(const QWidget& dialog, int id, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* w = ControlOf<QWidget>(dialog, id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, modifiers);
}

// Where the mouse finds a cell: the middle of its slice of the hit area.
inline QPoint CellPoint(const CServerPropertiesDlg& dialog, int day, int hour) {
    const GridGeometry& g = dialog.Grid().Geometry();
    return {g.originX + (2 * hour + 1) * (g.width + 2) / 48,
            g.originY + (2 * day + 1) * (g.height + 2) / 14};
}

inline void ClickRow(QListWidget& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers,
                      list.visualItemRect(list.item(row)).center());
}

// Once a modal dialog of type D is up (the code under test opens it and blocks in exec),
// runs `act` on it; closes it with Cancel if `act` left it open, so no test hangs.
template <typename D>
void WhenModal(std::function<void(D&)> act, int triesLeft = 300) {
    QTimer::singleShot(triesLeft == 300 ? 0 : 10, [act, triesLeft] {
        auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (triesLeft > 0) {
                WhenModal<D>(act, triesLeft - 1);
            } else {
                ADD_FAILURE() << "the dialog never came up";
            }
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
        }
    });
}

class ScheduleDialogs : public SessionFixture {
  protected:
    // Handshake and the three servers, no jobs; the script's later steps are the test's.
    static void Farm(ScriptPeer& peer, int32_t readOnly = 0) {
        Handshake(peer, readOnly);
        peer.Expect("LIST").Reply(
            ListReply({MakeServer("Render01", kRender01), MakeServer("RENDER01", kRender01Twin),
                       MakeServer("other", kOther)}));
        peer.Expect("LJOB").ReplyInt32(0);
    }
    // Connects and forgets what the connection did to the window.
    void Open(ScriptPeer& peer) {
        Connect(peer);
        window.calls.clear();
    }
    CServerPropertiesDlg::WaitCursor Cursor() {
        return [this](bool wait) { window.SetWaitCursor(wait); };
    }
    std::vector<std::string> Cursors() const {
        std::vector<std::string> out;
        for (const auto& c : window.calls) {
            if (c == "wait" || c == "arrow") {
                out.push_back(c);
            }
        }
        return out;
    }
    static void Show(QWidget& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    // Closes the session and checks the manager heard exactly the script, nothing more.
    void Done(ScriptPeer& peer) {
        if (session.SessionExists()) {
            session.CloseSession();
        }
        const auto errors = peer.Finish();
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    }
};
