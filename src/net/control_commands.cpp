// The control commands of ManagerSession: the requests that change the queue on the manager.
// None shows a message; a transport error can close the session from inside any of them.

#include "log_cache.h"
#include "manager_session.h"
#include "proto/requests.h"

#include <algorithm>

template <size_t N>
int32_t ManagerSession::Command(const std::array<uint8_t, N>& request) {
    int32_t result = 0;
    if (Send(request.data(), static_cast<int>(N), kExchangeTimeout)) {
        int32_t answer = 0;
        if (Receive(&answer, sizeof answer, kExchangeTimeout)) {
            result = answer;
        }
    }
    return result;
}

int32_t ManagerSession::DeleteJob(std::string_view job) {
    const int32_t result = Command(BuildDELE(job));
    // The cached log goes whatever the manager said: a job that stays is fetched again.
    DropJobLog(job);
    return result;
}

int32_t ManagerSession::UnassignServer(std::string_view job, uint32_t server) {
    return Command(BuildDSRV(job, server));
}

int32_t ManagerSession::SetJobState(std::string_view job, uint16_t state) {
    return Command(BuildUPST(job, state));
}

int32_t ManagerSession::ReactivateServer(std::string_view job, uint32_t server) {
    return Command(BuildUPSV(job, server));
}

int ManagerSession::SendJobOrder(std::vector<int32_t> ids) {
    if (ids.empty()) {
        return 0;
    }
    const auto header = BuildCHGO(static_cast<int32_t>(ids.size()));
    int32_t acknowledgement = 0; // not examined
    if (!Send(header.data(), static_cast<int>(header.size()), kExchangeTimeout) ||
        !Receive(&acknowledgement, sizeof acknowledgement, kExchangeTimeout)) {
        return 0;
    }
    const auto bytes = static_cast<int>(ids.size() * sizeof(int32_t));
    return Send(ids.data(), bytes, kExchangeTimeout) ? 1 : 0;
}
