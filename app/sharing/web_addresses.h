#pragma once

#include <QStringList>
#include <cstdint>

namespace skerrow {

// The addresses a page served on every address of this computer is opened
// at, as URLs: its IPv4 addresses, then its IPv6 ones, then the loopback
// address (this computer only) last. Link-local IPv6 addresses are left out:
// a browser needs the interface's name to reach one.
QStringList WebPageAddresses(std::uint16_t port);

}  // namespace skerrow
