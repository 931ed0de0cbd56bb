#pragma once

#include "TestWebServer.h"
#include "MessagePump.h"
#include "services/HttpClient.h"
#include "services/JsonWriter.h"
#include "services/Sha256.h"
#include "services/UpdateManager.h"
#include "platform/Folders.h"

// A local https server standing in for the service, the repository, its REST interface and the
// mirror, with endpoints that point the manager at it.
struct UpdateTestRig
{
    mireltest::TestWebServer server { mireltest::TestWebServer::Kind::https };

    UpdateTestRig()
    {
        HttpClient::setTestCertificateAuthority (mireltest::TestWebServer::caFile());
        mirel::platform::appDataFolder().deleteRecursively();
        mirel::platform::localAppDataProductFolder().deleteRecursively();
    }

    UpdateEndpoints endpoints() const
    {
        UpdateEndpoints e;
        e.serviceBaseUrl = server.baseUrl();
        e.repositoryOwner = "mirel-studio";
        e.repositoryName = "mirel-studio";
        e.repositoryWebUrl = server.baseUrl() + "/gh/mirel-studio/mirel-studio";
        e.githubApiBaseUrl = server.baseUrl() + "/api";
        e.mirrorBaseUrl = server.baseUrl() + "/mirror";
        return e;
    }

    static constexpr const char* servicePath = "/api/v1/update/check";
    static constexpr const char* githubPath = "/api/repos/mirel-studio/mirel-studio/releases/latest";

    static std::string json (const juce::var& v) { return writeJson (v, JsonLayout::compact).toStdString(); }

    static juce::var object (std::initializer_list<std::pair<const char*, juce::var>> members)
    {
        auto* o = new juce::DynamicObject();
        for (auto& [name, value] : members)
            o->setProperty (name, value);
        return juce::var (o);
    }

    static std::string bytes (size_t size, int seed)
    {
        juce::Random random (seed);
        std::string s (size, '\0');
        for (auto& c : s)
            c = (char) random.nextInt (256);
        return s;
    }

    static juce::String sha (const std::string& s) { return sha256Hex (s.data(), s.size()); }

    static mireltest::TestWebServer::Reply binary (const std::string& body)
    {
        mireltest::TestWebServer::Reply r;
        r.body = body;
        r.contentType = "application/octet-stream";
        return r;
    }
};
