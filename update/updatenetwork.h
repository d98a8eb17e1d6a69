#pragma once
#include <QCoreApplication>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QObject;

// What the update check and the download share on the network: the managers that carry
// their requests (through the system's proxy settings) and the rule for the addresses
// they follow.
class UpdateNetwork
{
    Q_DECLARE_TR_FUNCTIONS(UpdateNetwork)

public:
    // Redirects followed at most for one request.
    static constexpr int kMaxRedirects = 5;

    // Empty when address may be followed coming from `from` (the manifest the address was
    // read from, or the address that redirected to it; empty when there is none), else
    // the reason it is refused: only http and https are followed, and never from https to
    // http.
    static QString refusal(const QUrl &address, const QUrl &from);

    // The address reply redirects to when the network layer left the redirect to the
    // caller (empty when there is none); *refused gets why it must not be followed, also
    // when `followed` redirects were followed already.
    static QUrl redirectTarget(const QNetworkReply *reply, int followed, QString *refused);

    // A network access manager that goes through the system's proxy settings.
    static QNetworkAccessManager *newManager(QObject *parent);

    // Test seam: false makes new managers connect directly (tests talk to loopback
    // servers only).
    static void setSystemProxyUsed(bool used);
};
