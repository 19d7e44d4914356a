#pragma once

#include <QObject>

#include <array>
#include <cstdint>
#include <string>

class QHostAddress;
class QSocketNotifier;

// The host's socket for probes. It is read from a notifier that stays on while
// datagrams wait, so that a probe may be answered from anywhere in the worker.
// (A QUdpSocket turns its notifier off at each notification and on again only
// when it reads a datagram: a notification that came while the worker answered
// the probe between two read turns found nothing and left it off for good, and
// the host answered no probe after the flood that made those turns.)
class PeerProbeSocket : public QObject
{
    Q_OBJECT

  public:
    explicit PeerProbeSocket(QObject* parent) : QObject(parent) {}
    ~PeerProbeSocket() override;
    // Binds the socket as QUdpSocket does (an address of any protocol takes both);
    // false when the address and port are taken or the system refuses.
    bool Bind(const QHostAddress& address, uint16_t port);
    // The system's error number of the last bind that failed.
    int BindError() const { return bind_error_; }
    // One waiting datagram, cut at `most` bytes; false when none waits.
    bool Receive(std::string& bytes, size_t most);
    // Sends `bytes` to the sender of the datagram last received.
    void Reply(const std::string& bytes);

  signals:
    void Readable();

  private:
    int fd_ = -1;
    int bind_error_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::array<char, 128> from_{};
    unsigned from_size_ = 0;
};
