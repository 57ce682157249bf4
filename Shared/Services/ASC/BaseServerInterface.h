#pragma once
// The HTTP client base of the product's own services: the package client with its request logging
// switched off for good and the identifier-blanking replacements of AppLog installed, so that no
// App Store Connect traffic reaches a log from this layer.
#include "utils/QSWServerInterface.h"

namespace orv {

class BaseServerInterface : public qsw::QSWServerInterface {
    Q_OBJECT
public:
    explicit BaseServerInterface(QObject* parent = nullptr);
    // Waits for the exchanges in flight, which still call the overridden log accessors.
    ~BaseServerInterface() override;

    // Always empty; setting it has no effect.
    qsw::QSWServerInterfaceLogOptions logOptions() const override;
    void setLogOptions(const qsw::QSWServerInterfaceLogOptions& options) override;
};

}  // namespace orv
