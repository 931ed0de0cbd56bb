#pragma once

#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "services/StatusExchange.h"

#include <cstdlib>

namespace mireltest
{
// The web service of the periodic exchange on this computer: an https test server that
// MIREL_API_BASE_URL points at, its CA trusted, and a quick schedule (first exchange after
// 50 ms, then every 300 ms, up to 1200 ms after failures). Everything is put back afterwards.
struct LocalExchangeService
{
    TestWebServer server { TestWebServer::Kind::https };

    LocalExchangeService()
    {
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        ::setenv ("MIREL_API_BASE_URL", server.baseUrl().toRawUTF8(), 1);
        statusexchange::setTiming ({ 50, 300, 1200 });
    }

    ~LocalExchangeService()
    {
        statusexchange::setTiming (statusexchange::defaultTiming());
        ::setenv ("MIREL_API_BASE_URL", "http://127.0.0.1:9", 1);
        HttpClient::setTestCertificateAuthority ({});
    }
};
} // namespace mireltest
