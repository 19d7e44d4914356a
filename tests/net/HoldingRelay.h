#pragma once

// A relay between a caller and its host, as a player's slow link or a relay on the
// way is: it takes the caller's probes and connection at another address of this
// machine and the host's port, passes everything on both ways, and when the host's
// end closes it holds the caller's end open until the test releases it. The caller
// so learns that its host went when the test says, however long after the others.
// It runs on a thread of its own, so that it passes the probes of a session's call
// while the test's thread waits in it.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUdpSocket>

#include <map>
#include <memory>
#include <vector>

namespace peertest
{
class RelayWorks : public QObject
{
  public:
    RelayWorks(const QHostAddress& address, uint16_t host_port, const QHostAddress& source, bool hold)
        : port_(host_port), source_(source), hold_(hold)
    {
        listening_ = server_.listen(address, host_port) && probes_.bind(address, host_port);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* caller = server_.nextPendingConnection())
                Pair(caller);
        });
        connect(&probes_, &QUdpSocket::readyRead, this, [this] {
            while (probes_.hasPendingDatagrams())
                Probe(probes_.receiveDatagram());
        });
    }

    ~RelayWorks() override
    {
        // The sockets go before the links their handlers use.
        for (auto& link : links_) {
            link->caller->disconnect(this);
            link->host->disconnect(this);
            link->caller->abort();
            link->host->abort();
            delete link->host;
        }
        server_.close();
        probes_.disconnect(this);
    }
    RelayWorks(const RelayWorks&) = delete;
    RelayWorks& operator=(const RelayWorks&) = delete;

    bool Listening() const { return listening_; }
    // The callers' ends held open after their host's end closed.
    size_t Held() const
    {
        size_t held = 0;
        for (const auto& link : links_)
            held += link->held;
        return held;
    }
    // Bytes the held callers sent after their host's end closed: gone to nobody.
    size_t LostBytes() const { return lost_; }
    // The held callers learn now that their host went, and the others when it goes.
    void Release()
    {
        released_ = true;
        for (auto& link : links_)
            if (link->held) {
                link->held = false;
                link->caller->abort();
            }
    }

  private:
    struct Link {
        QTcpSocket* caller = nullptr;
        QTcpSocket* host = nullptr;
        QByteArray early; // the caller's bytes before the host's end connected
        bool held = false;
    };

    void Pair(QTcpSocket* caller)
    {
        auto link = std::make_unique<Link>();
        Link* l = link.get();
        l->caller = caller;
        l->host = new QTcpSocket(this);
        l->host->bind(source_, 0);
        links_.push_back(std::move(link));
        connect(caller, &QTcpSocket::readyRead, this, [this, l] {
            const QByteArray bytes = l->caller->readAll();
            if (l->held)
                lost_ += static_cast<size_t>(bytes.size());
            else if (l->host->state() == QAbstractSocket::ConnectedState)
                l->host->write(bytes);
            else
                l->early += bytes;
        });
        connect(l->host, &QTcpSocket::connected, this, [l] {
            l->host->write(l->early);
            l->early.clear();
        });
        connect(l->host, &QTcpSocket::readyRead, this, [l] {
            if (!l->held)
                l->caller->write(l->host->readAll());
        });
        connect(l->host, &QTcpSocket::disconnected, this, [this, l] {
            if (l->caller->state() != QAbstractSocket::ConnectedState)
                return;
            if (hold_ && !released_) {
                l->held = true;
                return;
            }
            // As a link does: what the host sent before it closed still arrives.
            l->caller->write(l->host->readAll());
            l->caller->disconnectFromHost();
        });
        connect(caller, &QTcpSocket::disconnected, this, [l] {
            l->held = false;
            l->host->abort();
        });
        l->host->connectToHost(QHostAddress::LocalHost, port_);
    }

    // A probe goes on to the host from a socket of its own; the answer comes back
    // from the relay's address, so that the caller calls the relay.
    void Probe(const QNetworkDatagram& datagram)
    {
        auto* ask = new QUdpSocket(this);
        ask->bind(QHostAddress::LocalHost, 0);
        const QHostAddress from = datagram.senderAddress();
        const quint16 from_port = static_cast<quint16>(datagram.senderPort());
        connect(ask, &QUdpSocket::readyRead, this, [this, ask, from, from_port] {
            while (ask->hasPendingDatagrams())
                probes_.writeDatagram(ask->receiveDatagram().data(), from, from_port);
        });
        ask->writeDatagram(datagram.data(), QHostAddress::LocalHost, port_);
    }

    uint16_t port_;
    QHostAddress source_;
    bool hold_;
    bool released_ = false;
    size_t lost_ = 0;
    QTcpServer server_;
    QUdpSocket probes_;
    bool listening_ = false;
    std::vector<std::unique_ptr<Link>> links_;
};

class HoldingRelay
{
  public:
    // Listens at `address` and the host's port, and connects on to the host at
    // 127.0.0.1 from `source`: the host sees the caller at the source's address.
    // Without `hold`, a plain relay: the caller's end closes with the host's.
    HoldingRelay(const QHostAddress& address, uint16_t host_port,
                 const QHostAddress& source = QHostAddress::LocalHost, bool hold = true)
    {
        thread_.setObjectName("relay");
        home_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &home_, [&] { works_ = new RelayWorks(address, host_port, source, hold); },
            Qt::BlockingQueuedConnection);
    }
    ~HoldingRelay()
    {
        QMetaObject::invokeMethod(
            works_, [this] { delete works_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    HoldingRelay(const HoldingRelay&) = delete;
    HoldingRelay& operator=(const HoldingRelay&) = delete;

    bool Listening()
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            works_, [&] { listening = works_->Listening(); }, Qt::BlockingQueuedConnection);
        return listening;
    }
    size_t Held()
    {
        size_t held = 0;
        QMetaObject::invokeMethod(
            works_, [&] { held = works_->Held(); }, Qt::BlockingQueuedConnection);
        return held;
    }
    void Release()
    {
        QMetaObject::invokeMethod(
            works_, [this] { works_->Release(); }, Qt::BlockingQueuedConnection);
    }
    size_t LostBytes()
    {
        size_t lost = 0;
        QMetaObject::invokeMethod(
            works_, [&] { lost = works_->LostBytes(); }, Qt::BlockingQueuedConnection);
        return lost;
    }

  private:
    QThread thread_;
    QObject home_; // lives on the relay's thread
    RelayWorks* works_ = nullptr;
};
} // namespace peertest
