// A server on 127.0.0.1 that takes connections and never answers them, and
// the process's threads counted by name: for loads against servers that
// hang.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "foundation/text/CString.h"

// The process's threads whose name starts so (the system keeps 15 characters).
inline int ThreadsNamed(const std::string& prefix)
{
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind(prefix, 0) == 0)
            ++count;
    }
    ::closedir(tasks);
    return count;
}

// Takes connections and never answers them.
class CSilentServer {
public:
    CSilentServer()
    {
        m_Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_Socket < 0 || ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_Socket, 4096) != 0 || ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        m_Port = ntohs(address.sin_port);
    }
    ~CSilentServer() { ::close(m_Socket); }
    CSilentServer(const CSilentServer&) = delete;
    CSilentServer& operator=(const CSilentServer&) = delete;
    CString URL(const std::string& target) const
    {
        return CString::FromAnsi(("http://127.0.0.1:" + std::to_string(m_Port) + target).c_str());
    }

private:
    int m_Socket = -1;
    uint16_t m_Port = 0;
};
