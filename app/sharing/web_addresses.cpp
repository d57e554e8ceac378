/*
 * Builds the addresses at which a browser can open the page, from the interfaces that are up: IPv4
 * first, then IPv6, loopback last.
 */
#include "app/sharing/web_addresses.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>

namespace skerrow {

QStringList WebPageAddresses(std::uint16_t port) {
    QStringList ipv4;
    QStringList ipv6;
    QStringList loopback;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)) continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Link-local addresses hold just on their own network segment and are left out.
            if (address.isLinkLocal() || address.isNull()) continue;
            const bool v6 = address.protocol() == QAbstractSocket::IPv6Protocol;
            // An IPv6 address has colons of its own, so the brackets keep it apart from the port.
            const QString host = v6 ? "[" + address.toString() + "]" : address.toString();
            const QString url = QStringLiteral("http://%1:%2/").arg(host).arg(port);
            QStringList& list = address.isLoopback() ? loopback : v6 ? ipv6 : ipv4;
            if (!list.contains(url)) list.append(url);
        }
    }
    // 127.0.0.1 before ::1: the one every browser takes.
    std::stable_sort(loopback.begin(), loopback.end(), [](const QString& a, const QString& b) {
        return !a.contains('[') && b.contains('[');
    });
    return ipv4 + ipv6 + loopback;
}

}  // namespace skerrow
