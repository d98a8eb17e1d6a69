/*
 * Creates the network managers for the update code and decides which addresses may be followed.
 * redirectTarget reads the target from a reply, makes it absolute and passes it to refusal, with
 * the reply's own address as origin. The proxy choice is one flag for the whole process, read when
 * a manager is created.
 */
#include "update/updatenetwork.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>

namespace {

bool g_systemProxyUsed = true;

// The system's proxy for every request of one manager (the application-wide factory is
// left alone).
class SystemProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// Validity and scheme are checked first, then the server name, then encryption; the first failure
// gives the text. An empty from has no scheme, so an http address then passes.
QString UpdateNetwork::refusal(const QUrl &address, const QUrl &from)
{
    // Long addresses (a data: address carries its whole content) are shown shortened.
    QString shown = address.toDisplayString();
    if (shown.size() > 80)
        shown = shown.left(77) + QStringLiteral("...");
    if (!address.isValid() || !isWebScheme(address.scheme()))
        return tr("only http and https addresses are followed, not \"%1\"").arg(shown);
    if (address.host().isEmpty())
        return tr("the address \"%1\" names no server").arg(shown);
    if (from.scheme() == QLatin1String("https") && address.scheme() != QLatin1String("https"))
        return tr("the address \"%1\" is not encrypted, while the one it came from is").arg(shown);
    return QString();
}

QUrl UpdateNetwork::redirectTarget(const QNetworkReply *reply, int followed, QString *refused)
{
    refused->clear();
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (target.isEmpty())
        return QUrl();
    // A server may send a relative target such as /new/info.json, which has a meaning only against
    // the replying address.
    const QUrl resolved = reply->url().resolved(target);
    *refused = refusal(resolved, reply->url());
    // With 5 redirects already followed, the next is refused; a refusal by address keeps its own
    // reason.
    if (refused->isEmpty() && followed >= kMaxRedirects)
        *refused = tr("the server redirected more than %1 times").arg(kMaxRedirects);
    return resolved;
}

QNetworkAccessManager *UpdateNetwork::newManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    if (g_systemProxyUsed)
        manager->setProxyFactory(new SystemProxyFactory); // owned by the manager
    else
        manager->setProxy(QNetworkProxy::NoProxy);
    return manager;
}

void UpdateNetwork::setSystemProxyUsed(bool used)
{
    g_systemProxyUsed = used;
}
