// Listeners and owners that record what they hear, for the event tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "properties/events/Event.h"
#include "properties/events/EventListenerList.h"
#include "properties/events/IEventListener.h"

// Logs "name:id" for every event, runs its action, and answers m_Handles.
class CRecordingListener : public IEventListener {
public:
    // Holds the log by reference, so several listeners can write to one log and their entries
    // stand in call order; the log must outlive them. The name is taken by value and moved in.
    CRecordingListener(std::string name, std::vector<std::string>& log, bool handles = false)
        : m_Name(std::move(name)), m_Log(log), m_Handles(handles)
    {
    }

    bool OnEvent(const CEvent& event) override
    {
        m_Log.push_back(m_Name + ":" + std::to_string(event.GetId()));
        // Logged first, so entries made by the action follow this one. Calling an empty
        // std::function would throw std::bad_function_call, hence the test.
        if (m_Action)
            m_Action(event);
        return m_Handles;
    }

    std::function<void(const CEvent&)> m_Action;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    bool m_Handles;
};

class CRecordingOwner : public IEventListenerListOwner {
public:
    void OnListenersPresent(int32_t eventId) override { m_Log.push_back("present:" + std::to_string(eventId)); }
    void OnListenersAbsent(int32_t eventId) override
    {
        // Written before m_OnAbsent runs, so whatever that callback triggers is logged after the
        // absence that caused it.
        m_Log.push_back("absent:" + std::to_string(eventId));
        if (m_OnAbsent)
            m_OnAbsent(eventId);
    }

    std::vector<std::string> m_Log;
    std::function<void(int32_t)> m_OnAbsent;
};
