// Probes: the host's answer to a caller's probe (`OnProbe`, from the socket of
// PeerProbes.h), and a caller's search for its host (the probes it sends and the
// answers it takes).

#include "platform/PeerWorker.h"

#include "platform/PeerProbes.h"
#include "platform/PeerWorkerHelpers.h"

#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace peer_worker;

// Closes the descriptor only when Bind kept one; a socket whose bind failed still holds -1 and has
// nothing to close.
PeerProbeSocket::~PeerProbeSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Fills both a v4 and a v6 address with the port, sets the address of the family the protocol
// picks, and keeps the first descriptor that binds in fd_. The read notifier is made only after a
// bind succeeds, so fd_ >= 0 marks a bound socket for Receive and Reply.
bool PeerProbeSocket::Bind(const QHostAddress& address, uint16_t port)
{
    // On a failed option or bind, errno is saved in bind_error_ before close, which can overwrite
    // errno. A failed socket() returns false without setting bind_error_.
    const auto try_bind = [this](int family, const sockaddr* where, socklen_t size, bool v6_only) {
        const int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const int only = v6_only ? 1 : 0;
        // IPV6_V6ONLY is always set, so the result does not rest on the system's default. It is on
        // for a given IPv6 address and off for the any address, where one socket then takes both
        // families.
        if ((family == AF_INET6 && ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) != 0) ||
            ::bind(fd, where, size) != 0) {
            bind_error_ = errno;
            ::close(fd);
            return false;
        }
        fd_ = fd;
        return true;
    };
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    const auto bind_v4 = [&] {
        return try_bind(AF_INET, reinterpret_cast<const sockaddr*>(&v4), sizeof v4, false);
    };
    const auto bind_v6 = [&](bool only) {
        return try_bind(AF_INET6, reinterpret_cast<const sockaddr*>(&v6), sizeof v6, only);
    };
    bool bound = false;
    switch (address.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        v4.sin_addr.s_addr = htonl(address.toIPv4Address());
        bound = bind_v4();
        break;
    case QAbstractSocket::IPv6Protocol: {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&v6.sin6_addr, bytes.c, sizeof v6.sin6_addr);
        // A numeric scope such as "2" becomes interface 2; a scope that is not a number gives 0
        // from toUInt.
        v6.sin6_scope_id = address.scopeId().toUInt();
        bound = bind_v6(true);
        break;
    }
    default: // any address: both protocols, or IPv4 alone where the system has no IPv6
        v6.sin6_addr = in6addr_any;
        v4.sin_addr.s_addr = htonl(INADDR_ANY);
        // Dual-stack first; when the system refuses IPv6, IPv4 alone. If both fail, bind_error_
        // holds the errno of the IPv4 attempt.
        bound = bind_v6(false) || bind_v4();
        break;
    }
    if (!bound)
        return false;
    // A QSocketNotifier on a raw descriptor keeps firing while a datagram waits, so Readable comes
    // again until Receive has drained the queue.
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &PeerProbeSocket::Readable);
    return true;
}

// The buffer is grown to `most` for recvfrom and cut to the count received, so a longer datagram
// arrives cut at `most`. An empty datagram gives true with empty bytes. The sender is kept in
// from_ for Reply.
bool PeerProbeSocket::Receive(std::string& bytes, size_t most)
{
    bytes.clear();
    if (fd_ < 0)
        return false;
    for (;;) {
        bytes.resize(most);
        sockaddr_storage from{};
        socklen_t size = sizeof from;
        const ssize_t count =
            ::recvfrom(fd_, bytes.data(), most, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &size);
        if (count >= 0) {
            bytes.resize(static_cast<size_t>(count));
            // Clamped to the 128 bytes of from_, so the copy never overruns it; a sockaddr_in6 of
            // 28 bytes is copied whole.
            from_size_ = std::min<unsigned>(size, from_.size());
            std::memcpy(from_.data(), &from, from_size_);
            return true;
        }
        bytes.clear();
        // None waits, or an error the notifier tells again while a datagram waits
        // behind it (a report of an answer that did not arrive is read once).
        if (errno != EINTR)
            return false;
    }
}

// Sends nothing until a Receive has recorded a sender. The result of sendto is ignored, so a lost
// answer is covered only by the caller's later probes.
void PeerProbeSocket::Reply(const std::string& bytes)
{
    if (fd_ >= 0 && from_size_ > 0)
        ::sendto(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(from_.data()), from_size_);
}

// The probe socket takes the TCP server's own port, so a probe sent to the port callers connect to
// reaches it. Returns 0 or an errno, and EINVAL when the bind failed with no errno recorded
// (socket() itself failed).
int PeerWorker::BindProbes()
{
    delete probe_socket_;
    probe_socket_ = new PeerProbeSocket(this);
    if (!probe_socket_->Bind(options_.listen_address, server_->serverPort())) {
        const int error = probe_socket_->BindError();
        delete probe_socket_;
        probe_socket_ = nullptr;
        return error != 0 ? error : EINVAL;
    }
    connect(probe_socket_, &PeerProbeSocket::Readable, this, &PeerWorker::OnProbe);
    return 0;
}

// True when already listening. False with no session port, no listening main server, or a main
// server already at the session port, where a second listener is not needed. Both the TCP listener
// and its probe socket must succeed, or both are undone.
bool PeerWorker::ListenAtSessionPort(bool quiet)
{
    if (session_server_ && session_server_->isListening())
        return true;
    if (session_port_ == 0 || !server_ || !server_->isListening() || server_->serverPort() == session_port_)
        return false;
    if (!session_server_)
        session_server_ = NewServer();
    // The old probe socket is deleted before the new bind, since a socket still bound at the
    // session port would make that bind fail.
    delete session_probes_;
    session_probes_ = nullptr;
    auto* probes = new PeerProbeSocket(this);
    if (session_server_->listen(options_.listen_address, session_port_) &&
        probes->Bind(options_.listen_address, session_port_)) {
        session_probes_ = probes;
        connect(session_probes_, &PeerProbeSocket::Readable, this, &PeerWorker::OnProbe);
        return true;
    }
    // Because of the && above, a server that is listening means the probe bind was the step that
    // failed, so its errno is the reason; otherwise the server's own error is.
    const std::string why = session_server_->isListening()
                                ? "its probes: " + std::string(std::strerror(probes->BindError()))
                                : session_server_->errorString().toStdString();
    delete probes;
    // Frees the TCP port again, so the host is never reachable at a port where its probes go
    // unanswered.
    session_server_->close();
    const std::string port = std::to_string(session_port_);
    if (!quiet)
        Log("session port", "this host",
            "cannot take callers at the session's port " + port + ", which is in use on this machine (" +
                why + "); takes them at " + std::to_string(server_->serverPort()) + " until it is free");
    return false;
}

// Acts only for a host whose callers are not yet at the session port. One single-shot timer is
// made once and restarted on each failed retry, so it tries every kSessionPortRetryMs until the
// port is taken or this peer stops hosting.
void PeerWorker::WatchSessionPort()
{
    if (state_ != State::kHost || session_port_ == 0 || CallerPort() == session_port_ || !server_ ||
        !server_->isListening() || server_->serverPort() == session_port_)
        return;
    if (!session_port_timer_) {
        session_port_timer_ = new QTimer(this);
        session_port_timer_->setSingleShot(true);
        connect(session_port_timer_, &QTimer::timeout, this, [this] {
            if (state_ != State::kHost)
                return;
            // Quiet so that each retry does not log again.
            if (!ListenAtSessionPort(true)) {
                WatchSessionPort();
                return;
            }
            // Publishes the new caller port in the shared state before posting kPortChanged.
            shared_->port = CallerPort();
            Log("session port", "this host",
                "takes callers at the session's port " + std::to_string(session_port_) +
                    " now that it is free");
            Post(kPortChanged);
        });
    }
    session_port_timer_->start(kSessionPortRetryMs);
}

// A new host that took the session's port answers the probes there too, with
// that port: the callers that found the session there keep finding it there.
uint16_t PeerWorker::CallerPort() const
{
    if (session_server_ && session_server_->isListening())
        return session_port_;
    return server_ && server_->isListening() ? server_->serverPort() : 0;
}

// Both probe sockets signal this one slot, so each call drains both, whichever of them fired.
void PeerWorker::OnProbe()
{
    AnswerProbes(probe_socket_);
    AnswerProbes(session_probes_);
}

// Reads each waiting datagram, 512 bytes at most. A datagram that is no probe, or one that comes
// while this peer is not hosting, is still read and dropped, so the notifier stops firing for it.
// EncodeAnswer gets the probe's length, and an empty result sends nothing.
void PeerWorker::AnswerProbes(PeerProbeSocket* socket)
{
    std::string bytes;
    while (socket && socket->Receive(bytes, 512)) {
        if (state_ != State::kHost || !IsProbe(bytes, app_))
            continue;
        const std::string answer = EncodeAnswer({app_, instance_, CallerPort(), session_name_}, bytes.size());
        if (!answer.empty())
            socket->Reply(answer);
    }
}

// Clears the hosts found before and opens a new round. A literal address is probed at once. For a
// name, the lookup result and the lookup time-out race; each checks the round, the call, and that
// probing has not started (enum_socket_), so only the first of them acts.
void PeerWorker::StartEnum(const PeerAddress& address, const std::shared_ptr<PeerCall>& call)
{
    {
        std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
        shared_->hosts.clear();
    }
    enum_call_ = call;
    const int round = ++enum_round_;
    const QString host = QString::fromStdString(address.host);
    QHostAddress literal;
    if (literal.setAddress(host)) {
        ProbeAddresses({literal}, address.port);
        return;
    }
    const uint16_t port = address.port;
    const int lookup = QHostInfo::lookupHost(host, this, [this, round, port](const QHostInfo& info) {
        if (round != enum_round_ || !enum_call_ || enum_socket_)
            return;
        std::vector<QHostAddress> found;
        // Only the first 4 addresses are kept: a name that resolves to 6 addresses probes 4.
        for (const QHostAddress& one : info.addresses())
            if (found.size() < 4)
                found.push_back(one);
        if (info.error() != QHostInfo::NoError || found.empty())
            FinishEnum(false, kPeerFail);
        else
            ProbeAddresses(found, port);
    });
    QTimer::singleShot(options_.lookup_ms, this, [this, round, lookup] {
        if (round == enum_round_ && enum_call_ && !enum_socket_) {
            QHostInfo::abortHostLookup(lookup);
            FinishEnum(false, kPeerTimedOut);
        }
    });
}

void PeerWorker::ProbeAddresses(std::vector<QHostAddress> addresses, uint16_t port)
{
    enum_socket_ = new QUdpSocket(this);
    enum_socket_->setProxy(QNetworkProxy::NoProxy);
    // Any address with both families first; when the system refuses that, IPv4 alone.
    if (!enum_socket_->bind(QHostAddress::Any, 0) && !enum_socket_->bind(QHostAddress::AnyIPv4, 0)) {
        FinishEnum(false, kPeerFail);
        return;
    }
    connect(enum_socket_, &QUdpSocket::readyRead, this, &PeerWorker::OnAnswer);
    // The count is shared by the first probe and the timer, so probes carry the sequence numbers 1
    // to 4.
    auto sent = std::make_shared<uint32_t>(0);
    auto probe = [this, addresses, port, sent] {
        if (!enum_socket_)
            return;
        const std::string bytes = EncodeProbe(app_, ++*sent);
        for (const QHostAddress& address : addresses)
            enum_socket_->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), address, port);
    };
    probe();
    QTimer* timer = enum_timer_ = new QTimer(this);
    // The first probe is sent at once; the timer sends numbers 2, 3 and 4, and on the tick after
    // the fourth it stops. Each address gets at most 4 probes.
    connect(timer, &QTimer::timeout, this, [probe, sent, timer] {
        if (*sent < 4)
            probe();
        else
            timer->stop();
    });
    enum_timer_->start(options_.probe_interval_ms);
    // With one address, the first answer ends the search (see OnAnswer).
    enum_one_address_ = addresses.size() == 1;
    const int round = enum_round_;
    // The overall deadline ends the search with success even when no host answered, leaving the
    // host list empty. The round is checked again after OnAnswer, which may already have finished
    // this search.
    QTimer::singleShot(options_.probe_ms, this, [this, round] {
        if (round != enum_round_)
            return;
        // An answer that came within the time counts even when this thread was
        // starved and the time-out is handled first.
        OnAnswer();
        if (round == enum_round_)
            FinishEnum(true, 0);
    });
}

// Hosts are kept once per instance, and only the first answer of each instance counts. A new
// instance goes to the front, so the newest host found comes first.
void PeerWorker::OnAnswer()
{
    while (enum_socket_ && enum_socket_->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = enum_socket_->receiveDatagram(512);
        const QByteArray bytes = datagram.data();
        PeerAnswer answer;
        if (!ParseAnswer(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), app_,
                         answer))
            continue;
        {
            std::lock_guard<std::mutex> lock(shared_->hosts_mutex);
            bool seen = false;
            for (const PeerShared::Host& host : shared_->hosts)
                seen = seen || host.answer.instance == answer.instance;
            if (!seen)
                shared_->hosts.insert(shared_->hosts.begin(), {answer, datagram.senderAddress()});
        }
        // Only one host listens at one address and port: once it has answered
        // there is nothing more to wait for, however long the probes may take.
        if (enum_one_address_) {
            FinishEnum(true, 0);
            return;
        }
    }
}

// deleteLater, because this can run inside the socket's own readyRead handler. Raising the round
// turns any pending lookup, time-out or deadline callback into a no-op, and the call is finished
// at most once before it is reset.
void PeerWorker::FinishEnum(bool ok, uint32_t code)
{
    if (enum_socket_) {
        enum_socket_->deleteLater();
        enum_socket_ = nullptr;
    }
    if (enum_timer_) {
        enum_timer_->stop();
        enum_timer_->deleteLater();
        enum_timer_ = nullptr;
    }
    ++enum_round_;
    if (enum_call_)
        enum_call_->Finish(ok, code);
    enum_call_.reset();
}
