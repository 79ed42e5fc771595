#pragma once
// The HTTPS front of the service: POST cgi-bin/sync.x answers request documents, GET
// vhVersion.txt gives the published version text. Requests are bounded (body size, no
// compressed bodies); everything else is the calls' business.
#include <memory>
#include <string>

#include "service/vhServiceConfig.h"

class CvhService {
public:
    // Opens the data folder (accounts.db, safes/, outbox/, releases/) and loads the
    // certificate. Raises std::runtime_error when either cannot be had.
    explicit CvhService(const SvhServiceConfig& oConfig);
    ~CvhService();
    CvhService(const CvhService&) = delete;
    CvhService& operator=(const CvhService&) = delete;

    // Binds the configured address; returns the port (the one taken when 0 was asked
    // for). Raises std::runtime_error when the address cannot be bound.
    int Bind();
    // Answers requests until Stop; returns false when listening failed.
    bool Run();
    // Ends Run; safe from any thread.
    void Stop();

private:
    struct SImpl;
    std::unique_ptr<SImpl> m_p;
};
