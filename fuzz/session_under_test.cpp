/*
 * Assembles a manager's byte stream and runs one session against it, from connecting to closing.
 * All sessions of the process share a single loopback manager, so each one closes its connection
 * and waits for that manager to go idle before the next takes it over.
 */
#include "session_under_test.h"

#include "platform/zedoz/zedoz.h"
#include "proto/records.h"

ServerRecord Server(const char* name, uint32_t id) {
    ServerRecord r{};
    r.tag = kProtocolVersion;
    SetFieldText(r.name, name);
    r.id = id;
    return r;
}

ManagerStream& ManagerStream::UpToTheJobs() {
    return Int32(1)
        .Int32(0)
        .Int32(3)
        .Raw(Server("alpha", 1))
        .Raw(Server("Beta", 2))
        .Raw(Server("gamma", 3));
}

LoopbackManager& SessionUnderTest::Manager() {
    static LoopbackManager manager;
    return manager;
}

SessionUnderTest::SessionUnderTest() {
    model.AddListener(window);
    session.SetManagerPort(Manager().Port());
}

SessionUnderTest::~SessionUnderTest() {
    if (session.SessionExists()) {
        session.CloseSession();
    }
    Manager().WaitIdle();
}

bool SessionUnderTest::Connect(std::span<const uint8_t> stream) {
    Manager().SetStream(stream);
    flow.OnConnect();
    return session.SessionExists();
}

bool SessionUnderTest::ConnectForQuery(std::span<const uint8_t> reply) {
    ManagerStream stream;
    stream.UpToTheJobs().Int32(0).Bytes(reply);
    // A session can stand although its queue did not load; such a stream is turned away too.
    return Connect(stream.bytes) && loaded == 1;
}
