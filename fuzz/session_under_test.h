#pragma once
// A ManagerSession as the main window holds it, connected to a LoopbackManager that sends a
// fuzz input. The window shows nothing; its tree rebuild loads the queue as the real one does.

#include "loopback_manager.h"
#include "net/manager_session.h"
#include "support/quiet_window.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// A server record as a manager sends it in LIST.
ServerRecord Server(const char* name, uint32_t id);

// What a manager sends, put together.
class ManagerStream {
  public:
    template <typename T>
    ManagerStream& Raw(const T& value) {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
        return *this;
    }
    ManagerStream& Int32(int32_t value) { return Raw(value); }
    ManagerStream& Bytes(std::span<const uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Greeting (accepted), read-only answer (read-write), and the LIST reply of the servers
    // alpha (id 1), Beta (2) and gamma (3).
    ManagerStream& UpToTheJobs();

    std::vector<uint8_t> bytes;
};

class SessionUnderTest {
  public:
    SessionUnderTest();
    // Closes what is still open and waits until the manager has seen the connection end.
    ~SessionUnderTest();
    SessionUnderTest(const SessionUnderTest&) = delete;
    SessionUnderTest& operator=(const SessionUnderTest&) = delete;

    // The Connect command against a manager that sends `stream`; false when no session stands
    // afterwards.
    bool Connect(std::span<const uint8_t> stream);
    // A queue of the three servers and no jobs, then `reply`: for the targets whose input is
    // the reply to a query. false when no loaded session stands.
    bool ConnectForQuery(std::span<const uint8_t> reply);

    QueueModel model;
    QuietWindow window;
    ManagerSession session{model};
    ConnectionFlow flow{session, window};
    int& loaded = window.loadResult;

  private:
    static LoopbackManager& Manager();
};
