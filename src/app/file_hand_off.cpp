// Files handed from a later start of the program to the instance already running.
#include "app/file_hand_off.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QUrl>
#include <memory>
#include <utility>

#include "platform/single_instance.h"

namespace zizo {

namespace {

// The names travel as UTF-8, each ended by a zero byte (a file name holds none).
constexpr char kEnd = '\0';
// More than any list of files a desktop passes; a connection that sends more is dropped.
constexpr qsizetype kMaxMessage = 4 << 20;
constexpr int kWaitMs = 3000;
constexpr int kConnectTries = 10;
constexpr unsigned long kConnectPauseMs = 200;

QByteArray Encode(const QStringList& files) {
  QByteArray message;
  for (const QString& file : files) {
    message += file.toUtf8();
    message += kEnd;
  }
  return message;
}

QStringList Decode(const QByteArray& message) {
  QStringList files;
  for (const QByteArray& name : message.split(kEnd)) {
    if (!name.isEmpty()) {
      files << QString::fromUtf8(name);
    }
  }
  return files;
}

}  // namespace

FileHandOff::FileHandOff(const QString& path, std::function<void(const QStringList&)> receive,
                         QObject* parent)
    : QObject(parent), receive_(std::move(receive)) {
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(path);
  connect(&server_, &QLocalServer::newConnection, this, [this] { TakeConnection(); });
}

void FileHandOff::TakeConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!SingleInstance::PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
      socket->abort();
      continue;
    }
    auto message = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
      *message += socket->readAll();
      if (message->size() > kMaxMessage) {
        message->clear();
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
      *message += socket->readAll();
      const QStringList files = Decode(*message);
      if (!files.isEmpty() && receive_) {
        receive_(files);
      }
    });
  }
}

bool HandFilesOver(const QString& path, const QStringList& files) {
  QLocalSocket socket;
  // The running instance may be starting up still: it holds the guard before it listens.
  for (int tries = kConnectTries; tries > 0; --tries) {
    socket.connectToServer(path);
    if (socket.waitForConnected(kWaitMs)) {
      break;
    }
    QThread::msleep(kConnectPauseMs);
  }
  if (socket.state() != QLocalSocket::ConnectedState ||
      !SingleInstance::PeerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
    return false;
  }
  socket.write(Encode(files));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(kWaitMs)) {
      return false;
    }
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) {
    socket.waitForDisconnected(kWaitMs);
  }
  return true;
}

QStringList FilesFromArguments(const QStringList& arguments) {
  QStringList files;
  for (const QString& argument : arguments) {
    if (argument.isEmpty()) {
      continue;
    }
    const QString path =
        argument.startsWith(QStringLiteral("file:")) ? QUrl(argument).toLocalFile() : argument;
    if (!path.isEmpty()) {
      files << QFileInfo(path).absoluteFilePath();
    }
  }
  return files;
}

}  // namespace zizo
