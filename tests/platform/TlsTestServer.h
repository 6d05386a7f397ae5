// An HTTPS server for tests: a certificate made on the spot with the openssl
// program, served by "openssl s_server -www" on 127.0.0.1 and a port the
// system picks. The child process is killed and reaped on destruction.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class CTlsTestServer {
public:
    // subjectAltName as openssl writes it, e.g. "IP:127.0.0.1". The key and
    // certificate go into folder. Started() tells whether it runs.
    CTlsTestServer(const std::string& folder, const std::string& subjectAltName);
    ~CTlsTestServer();
    CTlsTestServer(const CTlsTestServer&) = delete;
    CTlsTestServer& operator=(const CTlsTestServer&) = delete;

    bool Started() const { return m_Port != 0; }
    uint16_t Port() const { return m_Port; }
    const std::string& CertificateFile() const { return m_Certificate; }
    std::string URL(const std::string& target) const;

private:
    std::string m_Certificate;
    pid_t m_Child = -1;
    int m_Output = -1;
    uint16_t m_Port = 0;
};
