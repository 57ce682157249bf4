#pragma once
// A data folder holding what the MCP tools read: config.json with one account and its apps, metric
// files written by the agent's store, Sales-report days, sync state and an analytics database built
// by the analytics database code. Tools are called through the dispatcher as the server calls them.
#include <QJsonDocument>
#include <QJsonObject>

#include "Catalog/ReportSpec.h"
#include "Model/Metrics/AppSyncState.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPaths.h"
#include "mcp/MCPQueries.h"
#include "mcp/MCPToolError.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DataStoreTestSupport.h"

namespace orvtest {

class MCPFixture : public DataStoreFixture {
protected:
    orv::Account account = makeAccount("Main");

    void SetUp() override {
        account.vendorNumber = "8000001";
        app().addAccount(account);
        orv::TrackedApp first = makeApp("123", account.id);
        first.name = "My App";
        app().addApp(first);
        orv::TrackedApp second = makeApp("456", account.id);
        second.name = "Timer";
        app().addApp(second);
    }

    orv::DataStore& mcpStore() {
        if (!m_mcp) m_mcp = makeStore(orv::DataStore::Program::mcpServer);
        return *m_mcp;
    }
    orv::mcp::MCPQueries& queries() {
        if (!m_queries) {
            orv::mcp::MCPQueries::Hooks hooks;
            hooks.now = [this] { return now; };
            hooks.agentReads = agentReads;
            hooks.publicGet = publicGet;
            hooks.publicRemember = publicRemember;
            m_queries = std::make_unique<orv::mcp::MCPQueries>(mcpStore(), hooks);
        }
        return *m_queries;
    }

    // The next call is a new server's, which has read nothing yet.
    void restartServer() {
        m_queries.reset();
        m_mcp.reset();
    }

    QJsonObject call(const QString& tool, const QJsonObject& arguments) {
        return QJsonObject::fromVariantMap(queries().dispatchTool(tool, arguments));
    }
    // The refusal's message; empty (and a failed expectation) when the tool answered.
    QString refusal(const QString& tool, const QJsonObject& arguments) {
        try {
            queries().dispatchTool(tool, arguments);
        } catch (const orv::mcp::ToolError& e) {
            return e.message();
        }
        ADD_FAILURE() << "no refusal from " << tool.toStdString();
        return {};
    }

    void setMetrics(const orv::DailyMetricsByDay& daily, const QString& appID = "123") {
        orv::AppMetricsFile file;
        file.daily = daily;
        file.generatedAt = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
        file.status.reportsFound = {"Zeta", "Alpha"};
        makeStore(orv::DataStore::Program::agent)->setMetrics(file, appID);
    }
    void setSales(const orv::SalesMetricsFile::Days& days, const QString& appID = "123") {
        orv::SalesMetricsFile file;
        file.generatedAt = QDateTime(QDate(2025, 3, 4), QTime(10, 0), Qt::UTC);
        file.days = days;
        write("sales-metrics/" + appID + ".json", QJsonDocument(file.toJson()).toJson());
    }
    void setSyncState(const orv::AppSyncState& state, const QString& appID = "123") {
        write("sync-state/" + appID + ".json", QJsonDocument(state.toJson()).toJson());
    }
    QString analyticsPath(const QString& appID = "123") const {
        return path("cache/instances/" + appID + "/analytics.sqlite");
    }

    QDateTime now = QDateTime(QDate(2025, 3, 10), QTime(23, 59, 59), Qt::UTC);
    // Set before the first call; members left empty take the programs' defaults.
    orv::mcp::MCPQueries::AgentReads agentReads;
    orv::mcp::PublicAppStore::Get publicGet;
    orv::mcp::PublicAppStore::Remember publicRemember;

private:
    std::unique_ptr<orv::DataStore> m_mcp;
    std::unique_ptr<orv::mcp::MCPQueries> m_queries;
};

}  // namespace orvtest
