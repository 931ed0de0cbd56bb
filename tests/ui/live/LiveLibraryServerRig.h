#pragma once

#include "camera/CameraLibrary.h"
#include "services/HttpClient.h"
#include "support/TestWebServer.h"
#include "ui/live/LiveContextTestRig.h"

#include <string>

namespace mireltest
{
// A live studio context rig whose camera library asks its catalogue of a web server of the test's
// own (https, the test CA), in English.
class LiveLibraryServerRig : public LiveContextRig
{
protected:
    inline static const std::string catalogPath = "/api/v1/public/camera-library";

    void SetUp() override
    {
        LiveContextRig::SetUp();
        i18n::applyTranslation (true);
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        mrcam::CameraLibrary::setCatalogAddressForTest (server.baseUrl() + catalogPath);
    }

    void TearDown() override
    {
        LiveContextRig::TearDown();
        mrcam::CameraLibrary::setCatalogAddressForTest ({});
        HttpClient::setTestCertificateAuthority ({});
    }

    TestWebServer server { TestWebServer::Kind::https };
};
} // namespace mireltest
