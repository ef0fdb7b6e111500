// The lightmap network's connections on loopback sockets: the receive walk and the message
// checks, what a listening connection hears and from whom, the send size bound, the ping count
// and the accepted-socket limit; and the computing thread's refusal of scene paths from the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "properties/MainFeel.h"
#include "support/CapturedStderr.h"
#include "support/FeelSandbox.h"
#include "world/lightmaps/NetComputeThread.h"
#include "world/lightmaps/NetComputing.h"
#include "world/lightmaps/NetConnection.h"

namespace {

using test_support::Captured;
using test_support::Has;

constexpr uint32_t kLocal = 0x7F000001;  // 127.0.0.1

// Puts a number from 0 to 255 into the last octet: Loopback(2) is 0x7F000002, 127.0.0.2. One
// machine can thus stand for several computers, each with an address of its own.
uint32_t Loopback(int last) { return 0x7F000000u | uint32_t(last); }

// How long a wait for what must come may take: under the sanitizers on a busy machine a
// connection's thread may take seconds to read or send. Only a wait for nothing is short.
constexpr int kComesWithinMs = 30000;

// Waits, boundedly, for the condition.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = kComesWithinMs) {
  // The steady clock keeps the deadline right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The condition is tested before the deadline, so it runs at least once even with a wait of 0.
  // It may have side effects, such as draining a ring or accepting a socket, and is not called
  // again after it has answered true.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Builds the wire form: a 4-byte length in this machine's byte order, then the payload. The length
// counts the payload alone, whose first 4 bytes are the code, so a message without arguments has
// length 4 and takes 8 bytes.
std::vector<uint8_t> Framed(const sThreadMessage& message) {
  std::vector<uint8_t> bytes(4 + message.Length);
  const int32_t length = int32_t(message.Length);
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 4, message.Payload, message.Length);
  return bytes;
}

// The text goes in right after the code and before the numbers, although it is the last argument.
// A catch message is therefore code, server name with its NUL, then the id.
std::vector<uint8_t> Framed(uint32_t code, std::vector<int32_t> ints, const char* text = nullptr) {
  sThreadMessage message(code);
  if (text) message.PutText(text);
  for (int32_t value : ints) message.PutInt(value);
  return Framed(message);
}

// Copies the code out without touching ReadPosition, so a test can still read the message with
// GetInt or GetText afterwards.
uint32_t CodeOf(const sThreadMessage& message) {
  uint32_t code;
  std::memcpy(&code, message.Payload, 4);
  return code;
}

// ---------------------------------------------------------------------------------------------
// The receive walk and the checks, on bytes alone

std::vector<sThreadMessage> Walk(std::vector<uint8_t>& kept, const std::vector<uint8_t>& bytes,
                                 bool* framed = nullptr, int32_t* bad = nullptr) {
  // The messages are copied out because the walk lends them by reference. An unfinished tail stays
  // in the caller's kept buffer, so passing the same buffer to a second call continues the same
  // stream.
  std::vector<sThreadMessage> out;
  int32_t badLength = 0;
  const bool ok = WalkNetReceive(kept, bytes.data(), bytes.size(),
                                 [&](sThreadMessage& m) {
                                   out.push_back(m);
                                   return true;
                                 },
                                 &badLength);
  if (framed) *framed = ok;
  if (bad) *bad = badLength;
  return out;
}

// The stream is 39 bytes: 16 for the first message (4 + 12) and 23 for the second (4 + 4 + 14
// characters and the NUL). The cuts run from 0 to 39 inclusive, so they fall inside a length,
// inside a payload, exactly between the messages at 16, and leave one of the two receives empty at
// either end.
TEST(NetReceiveWalkTest, MessagesArriveWholeAndInOrderHoweverTheBytesAreCut) {
  std::vector<uint8_t> stream = Framed(NC2_NEW_TASK_OBJECT, {4, 77});
  const std::vector<uint8_t> second = Framed(NC2_LOAD_SCENE, {}, "scenes\\a.scene");
  stream.insert(stream.end(), second.begin(), second.end());
  // Both in one receive, then every cut into two receives.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    std::vector<uint8_t> kept;
    std::vector<sThreadMessage> got =
        Walk(kept, std::vector<uint8_t>(stream.begin(), stream.begin() + long(cut)));
    const std::vector<sThreadMessage> rest =
        Walk(kept, std::vector<uint8_t>(stream.begin() + long(cut), stream.end()));
    // Whatever the first receive completed comes first, so the joined list also proves the order.
    got.insert(got.end(), rest.begin(), rest.end());
    ASSERT_EQ(got.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(got[0].Length, 12u);
    EXPECT_EQ(CodeOf(got[0]), NC2_NEW_TASK_OBJECT);
    // Position 4 skips the code, which was compared separately above.
    got[0].ReadPosition = 4;
    EXPECT_EQ(got[0].GetInt(), 4);
    EXPECT_EQ(got[0].GetInt(), 77);
    got[1].ReadPosition = 4;
    EXPECT_STREQ(got[1].GetText(), "scenes\\a.scene");
    EXPECT_TRUE(kept.empty());
  }
}

// The accepted range is 4 to 512: below 4 the code itself would not fit, and 513 is one past the
// largest record. Negative and huge values are tried as well, since the length arrives as a signed
// number.
TEST(NetReceiveWalkTest, ALengthOutsideTheRecordStopsTheWalk) {
  struct Case {
    int32_t length;
    bool framed;
  } cases[] = {{-4, false}, {0, false}, {3, false}, {4, true}, {512, true}, {513, false},
               {0x7FFFFFFF, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Framed(NC2_RESET, {});  // a good message first
    // An accepted length gets exactly its own number of bytes, so that message is complete. A
    // refused one gets 512 bytes, so there is plenty to read after it and the walk has to stop
    // because of the number, not for lack of data.
    std::vector<uint8_t> next(4 + size_t(c.framed ? c.length : 512), 0);
    std::memcpy(next.data(), &c.length, 4);
    bytes.insert(bytes.end(), next.begin(), next.end());
    std::vector<uint8_t> kept;
    bool framed = true;
    int32_t bad = 0;
    const std::vector<sThreadMessage> got = Walk(kept, bytes, &framed, &bad);
    EXPECT_EQ(framed, c.framed) << c.length;
    EXPECT_GE(got.size(), 1u) << "what came before is still handed on";
    if (!c.framed) {
      EXPECT_EQ(bad, c.length);
      // After a bad length there is no telling where the next message starts, so nothing of the
      // stream may be kept for a later walk.
      EXPECT_TRUE(kept.empty());
    }
  }
}

// The same code can be right for one side and wrong for the other. A ping to the server carries
// three numbers, a ping to an agent just one; a finished report passes at the server with three or
// four numbers but not with two.
TEST(NetReceiveWalkTest, EachSideHearsItsOwnCodesWithTheirLengths) {
  struct Case {
    std::vector<uint8_t> bytes;
    bool server;
    bool heard;
  };
  auto catchId = [](const char* name) { return Framed(NC2_CATCH_ID, {3}, name); };
  // Dropping the NUL leaves 4 bytes of code and 8 characters, so the length is rewritten from 13
  // to 12. The framing is then still correct and the walk hands the message on; it is the check of
  // the text that has to refuse it.
  std::vector<uint8_t> unterminated = Framed(NC2_LOAD_SCENE, {}, "scenes\\x");
  unterminated.pop_back();  // the NUL
  std::memcpy(unterminated.data(), "\x0c\0\0\0", 4);
  const Case cases[] = {
      {Framed(NC2_FINISHED, {1, 71, 0}), true, true},
      {Framed(NC2_FINISHED, {1, 71, 0, 0}), true, true},
      {Framed(NC2_FINISHED, {1, 71}), true, false},
      {Framed(NC2_PING, {1, 0, 0x20}), true, true},
      {Framed(NC2_PING, {1}), true, false},
      {Framed(NC2_SEND_RESULT, {0, 1}), true, false},  // only threads of this process post it
      {Framed(NC2_CONNECTED, {1, 1}), true, false},
      {Framed(NC2_LOAD_SCENE, {}, "scenes\\a.scene"), true, false},
      {Framed(NC2_LOAD_SCENE, {}, "scenes\\a.scene"), false, true},
      {unterminated, false, false},
      {Framed(NC2_NEW_TASK_OBJECT, {0, 5}), false, true},
      {Framed(NC2_NEW_TASK_OBJECT, {0}), false, false},
      {Framed(NC2_NEW_TASK_BLOCK, {0, 1, 2}), false, true},
      {Framed(NC2_PING, {0}), false, true},
      {catchId("server"), false, true},
      {Framed(NC2_CATCH_ID, {}, "server"), false, false},
      {Framed(NC2_RESET, {}), false, true},
      {Framed(NC2_FINISHED, {1, 71, 0}), false, false},  // an agent's reports are its own
  };
  for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
    std::vector<uint8_t> kept;
    std::vector<sThreadMessage> got = Walk(kept, cases[i].bytes);
    // Every case is framed correctly, so the walk must deliver it. This keeps a framing error from
    // passing as a refusal by the message check.
    ASSERT_EQ(got.size(), 1u) << i;
    EXPECT_EQ(IsWellFormedNetMessage(got[0], cases[i].server, nullptr), cases[i].heard) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Sockets

// A client socket bound to its own loopback address.
SysSocket ConnectFrom(uint32_t from, int port) {
  // Binding before connecting is what makes the listener see the given address as the sender; port
  // 0 lets the system choose a free one. The caller owns the socket. The checks are EXPECT because
  // ASSERT cannot be used in a function that returns a value.
  int error = 0;
  SysSocket s = Sys_CreateStreamSocket(&error);
  EXPECT_NE(s, SYS_NO_SOCKET);
  EXPECT_TRUE(Sys_BindSocket(s, from, 0, false, &error)) << error;
  EXPECT_TRUE(Sys_ConnectSocket(s, kLocal, port, 1000, &error)) << error;
  return s;
}

// A partial send counts as a failure here. ASSERT leaves just this helper, so the calling test
// carries on after it.
void SendBytes(SysSocket s, const std::vector<uint8_t>& bytes) {
  int error = 0;
  ASSERT_EQ(Sys_SendSocket(s, bytes.data(), bytes.size(), &error), long(bytes.size())) << error;
}

class TestAgent : public CNetComputingAgent {
 public:
  // Gives the agent a list of servers. Tests that skip this call run without a list, and there
  // connections from several loopback addresses are expected to be accepted.
  void ListServers(std::vector<uint32_t> addresses) {
    HasServerList = true;
    ServerAddresses = std::move(addresses);
  }
};

class TestServer : public CNetComputingServer {
 public:
  // Peer 0 (this computer) and one agent per address.
  void AddPeers(const std::vector<uint32_t>& agents) {
    OwnAddresses.assign(1, kLocal);
    sNetPeer local;
    local.name = "Local";
    peers.Add(std::move(local), true);
    for (uint32_t address : agents) {
      sNetPeer peer;
      peer.name = Sys_AddressText(address);
      peer.addresses.assign(1, address);
      peer.connection = new CNetConnection(peers.count, peer.name.c_str());
      peers.Add(std::move(peer), true);
    }
  }
};

// A listening connection on a free loopback port, the controller it asks, and the local agent's
// ring on this thread.
class NetListeningTest : public testing::Test {
 protected:
  void SetUp() override { gLocalAgent.Start(nullptr); }

  // The listening connection goes before the controller pointer is cleared and the ring is
  // stopped, because its thread uses both. This also runs after a failed ASSERT, so no client
  // socket is left open.
  void TearDown() override {
    for (SysSocket s : Clients) Sys_CloseSocket(s);
    Listening.reset();
    gNetComputing = nullptr;
    gLocalAgent.Stop();
  }

  // Controller, address and time-out are all set before Start, so the new thread finds them in
  // place. Port 0 asks for a free port, and GetListeningPort stays 0 until the thread has one;
  // clients need that number, hence the wait at the end.
  void Listen(CNetComputing& controller, int idleTimeoutMs = CNetConnection::kIdleTimeoutMs) {
    gNetComputing = &controller;
    Listening = std::make_unique<CNetConnection>(0, nullptr);
    Listening->localAddress = kLocal;
    Listening->idleTimeoutMs = idleTimeoutMs;
    Listening->Start();
    PostNetListen(Listening.get(), 0);
    ASSERT_TRUE(WaitFor([&] { return Listening->GetListeningPort() != 0; }));
  }

  // The socket is recorded so that TearDown closes it. A test that closes one earlier must also
  // take it out of Clients, or it would be closed twice.
  SysSocket Client(uint32_t from) {
    Clients.push_back(ConnectFrom(from, Listening->GetListeningPort()));
    return Clients.back();
  }

  // The codes that reached the local agent: the expected number, however long the listening
  // thread takes to read them, and any more that come within a short while after them.
  std::vector<uint32_t> Posted(size_t expected, int milliseconds = 300) {
    std::vector<uint32_t> codes;
    const auto take = [&codes] {
      while (gLocalAgent.HasMessages()) codes.push_back(CodeOf(*gLocalAgent.PopMessage()));
    };
    // For an expected count of 0 this is satisfied at the first try, and the whole check then
    // rests on the short wait below.
    WaitFor([&] {
      take();
      return codes.size() >= expected;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Looks for surplus messages. It ends at the first one, as the comparison in the test fails
    // anyway; with nothing extra it lasts the full time. Posted(0) thus takes 300 ms when all is
    // well.
    while (codes.size() <= expected && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      take();
    }
    return codes;
  }

  // Outlive the listening thread, which asks them.
  TestServer ServerController;
  TestAgent AgentController;
  // Declared after the controllers, so it is destroyed before them even where TearDown has not
  // already done so.
  std::unique_ptr<CNetConnection> Listening;
  std::vector<SysSocket> Clients;
};

// The first number of a ping or a finished report names the sending agent's peer index. The server
// has to match that index with the address of the socket, or one agent could report in another's
// name.
TEST_F(NetListeningTest, TheServerHearsAnAgentOnlyFromItsOwnAddress) {
  TestServer& server = ServerController;
  server.AddPeers({Loopback(2), Loopback(3)});
  Listen(server);
  const SysSocket second = Client(Loopback(2)), third = Client(Loopback(3));
  const std::string printed = Captured([&] {
    // Agent 1 sends from agent 2's address, and a peer index that does not exist.
    SendBytes(third, Framed(NC2_PING, {1, 0, 0x20}));
    SendBytes(third, Framed(NC2_FINISHED, {1, 71, 0}));
    SendBytes(second, Framed(NC2_PING, {7, 0, 0x20}));
    // Besides proving that nothing was posted, this gives the listening thread time to read and
    // print while the output is still being captured.
    EXPECT_TRUE(Posted(0).empty());
  });
  EXPECT_TRUE(Has(printed, "dropped: it does not come from the computer it names")) << printed;
  // A dropped ping must leave no trace: had it counted, agent 1 would look alive because of agent
  // 2's message.
  EXPECT_EQ(server.peers[1].connection->lastPing.load(), 0);

  // Progress travels as the bits of a float inside an integer field, so it is copied bitwise; a
  // conversion would turn 0.5 into 0.
  float half = 0.5f;
  uint32_t bits;
  std::memcpy(&bits, &half, 4);
  SendBytes(second, Framed(NC2_PING, {1, int32_t(bits), 0x4000}));
  // The ping is handled on the listening thread, and lastPing is the sign that it was. Progress
  // and priority class are read right after, so the test depends on both being stored before
  // lastPing.
  ASSERT_TRUE(WaitFor([&] { return server.peers[1].connection->lastPing.load() != 0; }));
  EXPECT_EQ(server.GetPeerProgress(1), 0.5f);
  EXPECT_EQ(server.peers[1].connection->remotePriorityClass.load(), 0x4000);
  SendBytes(second, Framed(NC2_FINISHED, {1, 71, 0}));
  // The ping was sent first, so it would stand before the report in this list if it were passed
  // on. The listening thread deals with pings itself.
  EXPECT_EQ(Posted(1), std::vector<uint32_t>{NC2_FINISHED}) << "the ping never reached it";
}

TEST_F(NetListeningTest, TheServerClosesConnectionsFromComputersNotOnItsList) {
  TestServer& server = ServerController;
  server.AddPeers({Loopback(2)});
  Listen(server);
  const std::string printed = Captured([&] {
    const SysSocket stranger = Client(Loopback(9));
    // The stranger's socket is closed: it reads the end of the stream.
    char byte;
    int error = 0;
    // A receive of 0 bytes means that the other side has closed the stream. Other results, such as
    // nothing to read yet, keep the wait going.
    EXPECT_TRUE(WaitFor([&] { return Sys_ReceiveSocket(stranger, &byte, 1, &error) == 0; }));
    SendBytes(Client(Loopback(2)), Framed(NC2_FINISHED, {1, 72, 0}));
    // The refusal itself posts nothing: the listed agent's report is the sole message, and it
    // shows that the listener still accepts others.
    EXPECT_EQ(Posted(1), std::vector<uint32_t>{NC2_FINISHED});
  });
  EXPECT_TRUE(Has(printed, "Connection from 127.0.0.9 refused")) << printed;
}

// Three stages of trust are passed through: an address off the list is refused at once, a listed
// one may connect but is heard only with a valid catch message, and once a server is caught, other
// listed ones are dropped too.
TEST_F(NetListeningTest, AnAgentTakesItsServerOnlyFromTheListAndThenHearsOnlyThatServer) {
  TestAgent& agent = AgentController;
  agent.ListServers({Loopback(7), kLocal});
  Listen(agent);
  const SysSocket server = Client(kLocal), listedOther = Client(Loopback(7));
  std::string printed = Captured([&] {
    // A computer off the list is not even connected.
    const SysSocket other = Client(Loopback(5));
    char byte;
    int error = 0;
    EXPECT_TRUE(WaitFor([&] { return Sys_ReceiveSocket(other, &byte, 1, &error) == 0; }));
    SendBytes(server, Framed(NC2_LOAD_SCENE, {}, "scenes\\a.scene"));  // nothing caught yet
    // The socket's own address is on the list; the refusal comes from the name in the message,
    // which is checked as well.
    SendBytes(server, Framed(NC2_CATCH_ID, {1}, "127.0.0.5"));         // names an unlisted one
    EXPECT_TRUE(Posted(0).empty());
  });
  EXPECT_TRUE(Has(printed, "Connection from 127.0.0.5 refused")) << printed;
  // 0 means that no server is caught.
  EXPECT_EQ(agent.caughtServer.load(), 0u);
  SendBytes(server, Framed(NC2_CATCH_ID, {1}, "127.0.0.1"));
  EXPECT_EQ(Posted(1), std::vector<uint32_t>{NC2_CATCH_ID});
  EXPECT_EQ(agent.caughtServer.load(), kLocal);
  printed = Captured([&] {
    SendBytes(listedOther, Framed(NC2_RESET, {}));  // listed, but not the caught one
    SendBytes(server, Framed(NC2_LOAD_SCENE, {}, "scenes\\a.scene"));
    // The reset travels on a different socket, so it may be read before or after the scene
    // message. The extra wait in Posted covers both orders, and the reset must not show up in
    // either.
    EXPECT_EQ(Posted(1), std::vector<uint32_t>{NC2_LOAD_SCENE});
  });
  EXPECT_TRUE(Has(printed, "message 82 from 127.0.0.7 dropped")) << printed;
}

// Both sockets come from the same address, so the test tells closing one socket from closing all
// that a computer holds.
TEST_F(NetListeningTest, ABadLengthClosesThatSocketAlone) {
  TestAgent& agent = AgentController;
  Listen(agent);
  const SysSocket bad = Client(kLocal), good = Client(kLocal);
  SendBytes(good, Framed(NC2_CATCH_ID, {1}, "127.0.0.1"));
  ASSERT_EQ(Posted(1), std::vector<uint32_t>{NC2_CATCH_ID});
  const std::string printed = Captured([&] {
    SendBytes(bad, std::vector<uint8_t>{0xFC, 0xFF, 0xFF, 0xFF});  // -4
    char byte;
    int error = 0;
    EXPECT_TRUE(WaitFor([&] { return Sys_ReceiveSocket(bad, &byte, 1, &error) == 0; }));
    // Split over two sends, the other socket's message still arrives whole.
    const std::vector<uint8_t> reset = Framed(NC2_RESET, {});
    // Three bytes are less than the length field itself, so the first receive cannot even tell how
    // long the message is. The pause that follows makes it likely that the two parts are read
    // separately.
    SendBytes(good, std::vector<uint8_t>(reset.begin(), reset.begin() + 3));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    SendBytes(good, std::vector<uint8_t>(reset.begin() + 3, reset.end()));
    // The closed socket is reported as a lost connection. Its end was awaited before the reset was
    // sent, so the report is expected first.
    EXPECT_EQ(Posted(2), (std::vector<uint32_t>{NC2_CONNECTION_LOST, NC2_RESET}));
  });
  EXPECT_TRUE(Has(printed, "a message length of -4 from 127.0.0.1 lies outside")) << printed;
}

// Eight computers with eight connections each fill every slot.
uint32_t SlotAddress(int connection) {
  return Loopback(1 + (connection - 1) / CNetConnection::kMaxConnectionsPerAddress);
}

TEST_F(NetListeningTest, TheSixtyFifthConnectionIsRefused) {
  TestAgent& agent = AgentController;
  Listen(agent);
  std::string printed = Captured([&] {
    // One at a time: the backlog holds five.
    for (int i = 1; i <= CNetConnection::MAX_SOCKETS; ++i) {
      Client(SlotAddress(i));
      // A connect can succeed while the connection still sits in the backlog, so the test waits
      // until the listener has really taken it before opening the next.
      ASSERT_TRUE(WaitFor([&] { return Listening->AcceptedCount() == i; })) << i;
    }
  });
  EXPECT_FALSE(Has(printed, "Too many accepted connections"));
  printed = Captured([&] {
    const SysSocket last = Client(SlotAddress(CNetConnection::MAX_SOCKETS + 1));
    char byte;
    int error = 0;
    EXPECT_TRUE(WaitFor([&] { return Sys_ReceiveSocket(last, &byte, 1, &error) == 0; }));
  });
  EXPECT_TRUE(Has(printed, "NET: Too many accepted connections. Increase MAX_SOCKETS."))
      << printed;
  // A slot freed takes the next one.
  Sys_CloseSocket(Clients.front());
  // Already closed above, so it must not stay in the list that TearDown closes.
  Clients.erase(Clients.begin());
  // The listening thread notices the closed socket some time later. A connection made before that
  // would still find all slots taken and be refused.
  ASSERT_TRUE(WaitFor([&] { return Listening->AcceptedCount() < CNetConnection::MAX_SOCKETS; }));
  Client(SlotAddress(1));
  EXPECT_TRUE(WaitFor([&] { return Listening->AcceptedCount() == CNetConnection::MAX_SOCKETS; }));
}

TEST_F(NetListeningTest, OneComputerHoldsAtMostEightConnections) {
  TestAgent& agent = AgentController;
  Listen(agent);
  std::string printed = Captured([&] {
    for (int i = 1; i <= CNetConnection::kMaxConnectionsPerAddress; ++i) {
      Client(kLocal);
      ASSERT_TRUE(WaitFor([&] { return Listening->AcceptedCount() == i; })) << i;
    }
    const SysSocket ninth = Client(kLocal);
    char byte;
    int error = 0;
    EXPECT_TRUE(WaitFor([&] { return Sys_ReceiveSocket(ninth, &byte, 1, &error) == 0; }));
  });
  EXPECT_TRUE(Has(printed, "Connection from 127.0.0.1 refused: it holds 8 connections already"))
      << printed;
  // Another computer still gets a slot, and its messages arrive.
  const SysSocket other = Client(Loopback(2));
  ASSERT_TRUE(WaitFor([&] {
    // The count is 8 + 1: the refused ninth connection took no slot.
    return Listening->AcceptedCount() == CNetConnection::kMaxConnectionsPerAddress + 1;
  }));
  SendBytes(other, Framed(NC2_CATCH_ID, {1}, "127.0.0.2"));
  EXPECT_EQ(Posted(1), std::vector<uint32_t>{NC2_CATCH_ID});
}

// What counts against the time-out is whole messages, not bytes: a sender that stops in
// mid-message is treated like a silent one.
TEST_F(NetListeningTest, AConnectionWithoutAWholeMessageForItsTimeOutIsClosed) {
  TestAgent& agent = AgentController;
  const int timeoutMs = 1000;
  Listen(agent, timeoutMs);
  const SysSocket silent = Client(kLocal), partial = Client(kLocal), talking = Client(kLocal);
  ASSERT_TRUE(WaitFor([&] { return Listening->AcceptedCount() == 3; }));
  const std::vector<uint8_t> ping = Framed(NC2_PING, {1});
  // 11 of the ping's 12 bytes: the length is valid, but the message never becomes complete.
  SendBytes(partial, std::vector<uint8_t>(ping.begin(), ping.end() - 1));
  char byte;
  int error = 0;
  // Can be asked repeatedly, since a closed stream keeps answering 0. An open connection with
  // nothing to read gives another result and counts as not closed.
  auto closed = [&](SysSocket s) { return Sys_ReceiveSocket(s, &byte, 1, &error) == 0; };
  std::string printed = Captured([&] {
    // Whole messages (dropped ones too: nothing was caught) keep a connection open.
    const auto start = std::chrono::steady_clock::now();
    // A ping about every 50 ms stays far below the time-out of 1000 ms. The 15 seconds are a mere
    // bound, so that a connection left open makes the checks below fail instead of hanging the
    // test.
    while (!(closed(silent) && closed(partial)) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
      SendBytes(talking, ping);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  EXPECT_TRUE(closed(silent));
  EXPECT_TRUE(closed(partial));
  EXPECT_FALSE(closed(talking));
  EXPECT_EQ(Listening->AcceptedCount(), 1);
  EXPECT_TRUE(Has(printed, "NET: the connection from 127.0.0.1 sent no whole message for 1000 ms"))
      << printed;
}

// ---------------------------------------------------------------------------------------------
// Sending

// A listening socket of the test's own that an outgoing connection connects to.
class NetSendingTest : public testing::Test {
 protected:
  // Port 0 gives the listener a free port; the tests read it back with Sys_GetSocketPort to tell
  // the connection where to go.
  void SetUp() override {
    gLocalAgent.Start(nullptr);
    int error = 0;
    Server = Sys_CreateStreamSocket(&error);
    ASSERT_TRUE(Sys_BindSocket(Server, kLocal, 0, true, &error));
    ASSERT_TRUE(Sys_ListenSocket(Server, 5, &error));
  }
  void TearDown() override {
    // A test may finish without accepting: a connect already succeeds from the listen backlog, as
    // in the test of failing pings.
    if (Accepted != SYS_NO_SOCKET) Sys_CloseSocket(Accepted);
    Sys_CloseSocket(Server);
    gLocalAgent.Stop();
  }

  // There is room for one accepted socket at a time. A test that accepts again must first close
  // the old one and reset Accepted.
  void AcceptOne() {
    int error = 0;
    ASSERT_TRUE(WaitFor([&] {
      Accepted = Sys_AcceptSocket(Server, nullptr, &error);
      return Accepted != SYS_NO_SOCKET;
    }));
  }

  // Every byte that arrives within the time, which is generous unless nothing is to come.
  std::vector<uint8_t> Received(size_t expected, int milliseconds = kComesWithinMs) {
    std::vector<uint8_t> bytes;
    // The result of the wait is ignored on purpose: after a time-out the caller gets what has
    // arrived and sees from the size that it is too short. More than expected may come back too,
    // as each receive takes up to 2048 bytes.
    WaitFor([&] {
      uint8_t buffer[2048];
      int error = 0;
      const long got = Sys_ReceiveSocket(Accepted, buffer, sizeof buffer, &error);
      if (got > 0) bytes.insert(bytes.end(), buffer, buffer + got);
      return bytes.size() >= expected;
    }, milliseconds);
    return bytes;
  }

  // Waits for the first message, then empties the ring, discarding everything that is not a send
  // result. Each result is 1 for a message sent and 0 for one that was not.
  std::vector<uint32_t> Results() {
    std::vector<uint32_t> okays;
    WaitFor([&] { return gLocalAgent.HasMessages(); });
    while (gLocalAgent.HasMessages()) {
      sThreadMessage* m = gLocalAgent.PopMessage();
      if (m->GetUInt() == NC2_SEND_RESULT) okays.push_back(uint32_t(m->GetInt()));
    }
    return okays;
  }

  SysSocket Server = SYS_NO_SOCKET;
  SysSocket Accepted = SYS_NO_SOCKET;
};

TEST_F(NetSendingTest, AMessageOfUpTo503BytesGoesOutWholeAndALongerOneNotAtAll) {
  CNetConnection connection(4, "127.0.0.1");
  connection.Start();
  PostNetConnect(&connection, Sys_GetSocketPort(Server));
  AcceptOne();
  ASSERT_TRUE(WaitFor([&] { return connection.state.load() == CNetConnection::STATE_CONNECTED; }));
  // Left in the ring, this message would end the wait in Results at once, before the send result
  // is there.
  gLocalAgent.PopMessage();  // NC2_CONNECTED

  sThreadMessage longest(NC2_LOAD_SCENE);
  // 4 bytes of code, 498 characters and the NUL make 503, the longest payload that is sent. It is
  // a tighter bound than the 512 the receive walk accepts.
  longest.PutText(std::string(503 - 5, 'a').c_str());
  ASSERT_EQ(longest.Length, 503u);
  PostNetSend(&connection, longest);
  const std::vector<uint8_t> bytes = Received(4 + 503);
  ASSERT_EQ(bytes.size(), 4u + 503u);
  int32_t length;
  std::memcpy(&length, bytes.data(), 4);
  EXPECT_EQ(length, 503);
  EXPECT_EQ(std::memcmp(bytes.data() + 4, longest.Payload, 503), 0);
  EXPECT_EQ(Results(), std::vector<uint32_t>{1});

  sThreadMessage tooLong(NC2_LOAD_SCENE);
  tooLong.PutText(std::string(504 - 5, 'a').c_str());
  // The capture spans just this call, so the refusal has to be printed before PostNetSend returns,
  // not later by the connection's thread.
  const std::string printed = Captured([&] { PostNetSend(&connection, tooLong); });
  EXPECT_TRUE(Has(printed, "message 70 of 504 bytes not sent")) << printed;
  // A refused message is still answered, so whoever waits for the result of a send is not left
  // waiting.
  EXPECT_EQ(Results(), std::vector<uint32_t>{0});
  EXPECT_TRUE(Received(1, 500).empty()) << "not even an empty message";
  connection.Stop();
}

// The lengths without the prefix are 8 for a server (code and id) and 16 for an agent (code, id,
// progress, priority class). These are the two forms that the message check accepts on the
// opposite sides.
TEST_F(NetSendingTest, AServersPingIsItsIdAndAnAgentsAddsProgressAndPriorityClass) {
  TestServer server;
  TestAgent agent;
  agent.peers.Add(sNetPeer(), true);
  agent.ownId.store(6);
  agent.SetLocalProgress(0.25f);
  struct Case {
    CNetComputing* controller;
    int32_t length;
  } cases[] = {{&server, 8}, {&agent, 16}};
  for (const Case& c : cases) {
    // The controller decides which form of ping is sent, so it is switched before the connection
    // is made.
    gNetComputing = c.controller;
    CNetConnection connection(1, "127.0.0.1");
    connection.port = Sys_GetSocketPort(Server);
    // Start is not called: connecting and pinging run directly on the test's thread, and what
    // SendPing does is done when it returns.
    ASSERT_TRUE(connection.Connect());
    AcceptOne();
    connection.SendPing();
    EXPECT_TRUE(Received(1, 500).empty()) << "a connection pings once it is active";
    connection.Activate();
    connection.SendPing();
    const std::vector<uint8_t> bytes = Received(4 + size_t(c.length));
    ASSERT_EQ(bytes.size(), 4 + size_t(c.length));
    // Five integers are the 20 bytes of the longer ping with its length in front. The size check
    // above also keeps the copy within this array.
    int32_t fields[5] = {};
    std::memcpy(fields, bytes.data(), bytes.size());
    EXPECT_EQ(fields[0], c.length);
    EXPECT_EQ(uint32_t(fields[1]), NC2_PING);
    EXPECT_EQ(fields[2], c.controller->ownId.load());
    if (c.length == 16) {
      float progress;
      // Offset 12 lies behind length, code and id, 4 bytes each; the priority class follows at 16.
      std::memcpy(&progress, bytes.data() + 12, 4);
      EXPECT_EQ(progress, 0.25f);
      int32_t priority;
      std::memcpy(&priority, bytes.data() + 16, 4);
      EXPECT_EQ(priority, Sys_GetPriorityClass());
    }
    Sys_CloseSocket(Accepted);
    Accepted = SYS_NO_SOCKET;
  }
  // Both controllers are locals of this test, so the global must not keep pointing at them.
  gNetComputing = nullptr;
}

// A connection whose sends answer as the test says.
class ScriptedConnection : public CNetConnection {
 public:
  ScriptedConnection() : CNetConnection(1, "127.0.0.1") {}
  std::vector<bool> answers;  // taken from the front; true a whole send
  int sends = 0;

 protected:
  // Nothing reaches the socket. Returning the full size means success; a failure is -1 with error
  // 32, the number expected in the printed line. Once the scripted answers are used up, sends
  // succeed.
  long SendOnSocket(const uint8_t*, size_t size, int* error) override {
    const bool ok = answers.empty() || answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    ++sends;
    *error = ok ? 0 : 32;
    return ok ? long(size) : -1;
  }
};

// Failures must come in a row: a success sets the count back to 0. The first 19 pings leave it at
// 9, and the 20th is the tenth failure running, which closes the connection.
TEST_F(NetSendingTest, TenFailedPingsInARowCloseTheConnection) {
  ScriptedConnection connection;
  connection.port = Sys_GetSocketPort(Server);
  ASSERT_TRUE(connection.Connect());
  connection.Activate();
  // Nine failures, a success, nine failures: still open.
  connection.answers = std::vector<bool>(9, false);
  connection.answers.push_back(true);
  connection.answers.insert(connection.answers.end(), 9, false);
  Captured([&] {
    for (int i = 0; i < 19; ++i) connection.SendPing();
  });
  EXPECT_EQ(connection.state.load(), CNetConnection::STATE_ACTIVE);
  EXPECT_EQ(connection.sendFailures.load(), 9);
  connection.answers.assign(1, false);
  const std::string printed = Captured([&] { connection.SendPing(); });
  EXPECT_TRUE(Has(printed, "NET: NC_net 127.0.0.1:send() failed: error 32")) << printed;
  EXPECT_EQ(connection.state.load(), CNetConnection::STATE_CLOSED);
  EXPECT_EQ(connection.closes.load(), 1);
  connection.SendPing();
  // No answers are left, so a further ping would have succeeded and raised the count to 21.
  EXPECT_EQ(connection.sends, 20) << "a closed connection pings no more";
}

// ---------------------------------------------------------------------------------------------
// The computing thread

class NetComputeThreadTest : public test_support::FeelSandbox {
 protected:
  void TearDown() override {
    // LoadScene is static and would otherwise keep one test's replacement for the next. The base
    // TearDown has to be called by hand because this one overrides it.
    CNetComputeThread::LoadScene = nullptr;
    FeelSandbox::TearDown();
  }
};

TEST_F(NetComputeThreadTest, OnlyScenesInsideTheScenesFolderAreLoaded) {
  std::snprintf(gMainFeel->Scenes_directory, sizeof gMainFeel->Scenes_directory, "Scenes");
  // Static because the loader below is a lambda without captures, which can still name a static
  // local. It outlives a run of the test, hence the clear.
  static std::vector<std::string> loaded;
  loaded.clear();
  CNetComputeThread::LoadScene = [](const char* path) {
    loaded.push_back(path);
    return true;
  };
  std::snprintf(gMainFeel->Main_data_directory, sizeof gMainFeel->Main_data_directory, "/data");
  // Either separator and any letter case of the folder name pass. Refused are steps upwards with
  // "..", the folder itself without a file, a sibling that merely starts with the same name
  // (ScenesX), and a rest that begins like a root of its own: a second separator, a drive or a
  // slash.
  struct Case {
    std::string path;
    bool loads;
  } cases[] = {
      {"/data\\Scenes\\vale.scene", true},     {"/data/scenes/vale.scene", true},
      {"/data\\Scenes\\..\\secret", false},  {"/data\\Scenes\\a\\..\\..\\b", false},
      {"/data\\Scenes", false},                {"/data\\Scenes\\", false},
      {"/etc/vale.scene", false},                {"/data\\ScenesX\\vale.scene", false},
      {"/data\\Scenes\\\\srv\\x", false},    {"/data\\Scenes\\c:\\vale.scene", false},
      {"/data\\Scenes\\/etc/passwd", false},
  };
  for (const Case& c : cases) {
    loaded.clear();
    sNetCommand command;
    command.code = NC2_LOAD_SCENE;
    command.scenePath = c.path;
    int32_t status = -1;
    // The command runs directly on this thread, so its status and its printed line are complete
    // when the call returns.
    const std::string printed = Captured([&] { status = RunNetCommand(command); });
    EXPECT_EQ(status == NC2_STATUS_OK, c.loads) << c.path;
    EXPECT_EQ(loaded.size(), c.loads ? 1u : 0u) << c.path;
    // The path is checked but not rewritten: the loader receives it exactly as it was sent.
    if (c.loads && !loaded.empty()) { EXPECT_EQ(loaded[0], c.path); }
    if (!c.loads) { EXPECT_TRUE(Has(printed, "lies outside the scenes folder")) << printed; }
  }
}

TEST_F(NetComputeThreadTest, ASceneThatFailsToLoadIsStillAnswered) {
  std::snprintf(gMainFeel->Scenes_directory, sizeof gMainFeel->Scenes_directory, "Scenes");
  CNetComputeThread::LoadScene = [](const char*) { return false; };
  gLocalAgent.Start(nullptr);
  {
    CNetComputeThread thread;
    thread.Start(nullptr);
    sThreadMessage load(NC2_LOAD_SCENE);
    load.PutText(".\\Scenes\\missing.scene");
    Captured([&] {
      thread.Post(load);
      // ASSERT inside the lambda leaves just the lambda, so the thread is still stopped below if
      // no answer comes.
      ASSERT_TRUE(WaitFor([&] { return gLocalAgent.HasMessages(); }));
    });
    thread.Stop();
  }
  sThreadMessage* finished = gLocalAgent.PopMessage();
  EXPECT_EQ(finished->GetUInt(), NC2_FINISHED);
  // Skips the first number, which is not checked here. After it come the code of the command being
  // answered, a 0 and the status, so this is the report's longer form with four numbers.
  finished->GetInt();
  EXPECT_EQ(finished->GetInt(), int32_t(NC2_LOAD_SCENE));
  EXPECT_EQ(finished->GetInt(), 0);
  EXPECT_EQ(finished->GetInt(), NC2_STATUS_FAILED);
  gLocalAgent.Stop();
}

}  // namespace
