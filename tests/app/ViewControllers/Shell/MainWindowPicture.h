#pragma once
// The main window's real panes over a data folder, as the picture suites show them: the store, the
// services every pane needs (defaults, scroll positions, toasts, the account setup) and a window with
// the view's title in its toolbar when asked. Make it, give `services` what a suite adds (owned by
// objects made after it, and a scope guard after those that calls close()), then open() it.
#include <QMainWindow>
#include <QToolBar>
#include <functional>
#include <memory>
#include <optional>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "platform/KeychainMemoryBackend.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace orvtest {

struct MainWindowPicture {
    // Over a data folder that exists.
    explicit MainWindowPicture(const QString& folder) { makeStore(folder); }
    // Over a data folder of its own that `fill` writes first.
    explicit MainWindowPicture(const std::function<void(const QString& folder)>& fill) {
        own.emplace();
        fill(own->file("Orvenna"));
        makeStore(own->file("Orvenna"));
    }
    ~MainWindowPicture() { close(); }

    void makeStore(const QString& folder) {
        store.emplace(orv::DataStore::Program::application, folder, center);
        setup.emplace(*store, keys);
        services.store = &*store;
        services.notifications = &center;
        services.defaults = &defaults;
        services.scrollPositions = &positions;
        services.toasts = &toasts;
        services.setup = &*setup;
    }

    // Builds the panes in a window of `size` at the screen's corner and shows it.
    void open(QSize size, bool withTitle) {
        content.emplace(services);
        if (withTitle) {
            QToolBar* toolbar = window.addToolBar(QStringLiteral("Main"));
            toolbar->setMovable(false);
            toolbar->addWidget(content->toolbarTitleView());
        }
        window.setCentralWidget(content->widget());
        window.setGeometry(QRect(QPoint(0, 0), size));
        window.show();
    }
    // Ends the panes, before what they were given goes.
    void close() {
        window.hide();
        content.reset();
    }

    std::optional<TempDir> own;
    TempDir settings;
    qsw::UserDefaults defaults{settings.file("app.defaults.json")};
    orv::NotificationCenter center;
    std::optional<orv::DataStore> store;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    std::optional<orv::AccountSetupContext> setup;
    orv::ScrollPositionTable positions;
    orv::ToastCenter toasts;
    orv::MainWindowServices services;
    QMainWindow window;
    std::optional<orv::MainSplitViewController> content;
};

}  // namespace orvtest
