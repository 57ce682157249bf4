#pragma once
// A client for one test account against the fake App Store Connect server, with an in-memory
// keychain holding a fresh P-256 key, a settable clock and waits that are recorded, not slept.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <memory>
#include <vector>

#include "ASCTestKeys.h"
#include "Services/ASC/ASCServerInterface.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/FakeASCServer.h"
#include "utils/TransportError.h"

namespace orvtest {

class ASCClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        account.id = QUuid::createUuid();
        account.name = QStringLiteral("Test");
        account.issuerId = QStringLiteral("69a6de7e-1234-47e3-e053-5b8c7c11a4d1");
        account.keyId = QStringLiteral("MAINKEY123");
        pem = makeECKeyPEM();
        orv::KeychainStore::apiKeys(backend).set(pem, orv::KeychainStore::mainKeyAccount(account.id));
        client = makeClient();
    }

    std::unique_ptr<orv::ASCServerInterface> makeClient(
        orv::ASCServerInterface::Purpose purpose = orv::ASCServerInterface::Purpose::general,
        std::optional<orv::ASCServerInterface::OnceKey> once = std::nullopt) {
        auto made = std::make_unique<orv::ASCServerInterface>(account, orv::KeychainStore::apiKeys(backend),
                                                              purpose, once);
        made->setBaseURL(server.baseURL());
        made->setClock([this] { return now; });
        made->setSleeper([this](double seconds, const qsw::CancelToken& cancel) {
            waits.push_back(seconds);
            if (onWait) onWait();
            if (cancel.isCancelled())
                throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("Cancelled"));
        });
        return made;
    }

    static QJsonObject app(const QString& id, const QString& name = QStringLiteral("App")) {
        return QJsonObject{{QStringLiteral("id"), id},
                           {QStringLiteral("type"), QStringLiteral("apps")},
                           {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("name"), name}}}};
    }

    FakeASCServer server;
    std::shared_ptr<orv::KeychainMemoryBackend> backend = std::make_shared<orv::KeychainMemoryBackend>();
    orv::Account account;
    QString pem;
    double now = 1700000000;
    std::vector<double> waits;
    std::function<void()> onWait;
    std::unique_ptr<orv::ASCServerInterface> client;
};

}  // namespace orvtest
