// Answers every permission question the same way, keeping the questions.
#pragma once

#include <mutex>
#include <vector>

#include "foundation/net/OriginPolicy.h"

class CRecordingPermissionAsker : public IPermissionAsker {
public:
    bool AskPermission(const CPermissionRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Asked.push_back(request);
        return answer;
    }
    std::vector<CPermissionRequest> Asked() const
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Asked;
    }

    bool answer = false;

private:
    mutable std::mutex m_Lock;
    std::vector<CPermissionRequest> m_Asked;
};
