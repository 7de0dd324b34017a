// The credential-store commands against a real Secret Service (scripts/with-keyring provides a
// private one). Each test works under a service name of its own and removes its items, so tests
// may run in any order and side by side; only KeyringProgramEntries touches the program's own
// entries, and it puts back whatever was there.
#include <glib.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/commands/invoke.hpp"
#include "host_services.hpp"
#include "keyring/keyring_commands.hpp"

namespace mb {
namespace {

constexpr const char* kNoPassword = "aucun mot de passe email enregistré";
// The limit is on encoded bytes: 1280 UTF-16 code units of two bytes each make 2560 and still fit.
constexpr const char* kTooLong = "Attribute 'password encoded as UTF-16' is longer than platform limit of 2560 chars";
// Only a prefix; the system's own message comes after it, so tests compare the start of the text.
constexpr const char* kNoAccess = "Couldn't access platform secure storage: ";

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE bytes of a UTF-8 text, through GLib so the expectation does not reuse the code under test.
Bytes utf16le(const std::string& utf8) {
  // `units` counts code units without the closing zero, and a character outside the basic plane
  // counts as two.
  glong units = 0;
  gunichar2* u = g_utf8_to_utf16(utf8.c_str(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
  Bytes out;
  // The low byte goes first: U+1F600 becomes the units D83D DE00 and so the bytes 3D D8 00 DE.
  for (glong i = 0; i < units; ++i) out.insert(out.end(), {std::uint8_t(u[i] & 0xFF), std::uint8_t(u[i] >> 8)});
  g_free(u);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Runs `fn` and turns a CommandError into its text, with "" for a normal return. An exception that
// is not a CommandError passes through and fails the test.
std::string error_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const CommandError& e) {
    return e.what();
  }
  return "";
}

// A keyring under a service name no other test uses.
class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps tests of one run apart.
    // Process ids come round again, so entries left under the same name are removed before the
    // test starts.
    keyring.service = std::string("mira-bou-test-") + std::to_string(getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    forget_all();
  }
  void TearDown() override { forget_all(); }

  void forget_all() {
    // Each removal has its own try block, so an entry that is not there does not keep the next
    // ones from being removed.
    for (auto user : {kSmtpPasswordUser, kAiKeyUser, kSyncDeviceKeyUser}) {
      try {
        keyring.store->remove(make_entry(keyring.service, user));
      } catch (const CredentialError&) {
      }
    }
  }
  // Writes bytes straight to the store, past the checks and the encoding of the set commands, so a
  // test can plant values those commands would refuse.
  void put_raw(std::string_view user, const Bytes& bytes) {
    keyring.store->write(make_entry(keyring.service, user), SecretBytes(bytes.data(), bytes.size()));
  }
  // Answers the stored bytes undecoded, or nullopt when there is no entry. A read that fails for
  // another reason also gives nullopt, but marks the test as failed first.
  std::optional<Bytes> raw(std::string_view user) {
    try {
      SecretBytes b = keyring.store->read(make_entry(keyring.service, user));
      return Bytes(b.data(), b.data() + b.size());
    } catch (const CredentialError& e) {
      EXPECT_EQ(e.kind(), CredentialError::Kind::NoEntry) << e.what();
      return std::nullopt;
    }
  }
  // Knows two users only: whatever is not the AI key is asked about as the SMTP password, so the
  // device key must not be passed here.
  bool has(std::string_view user) {
    return user == kAiKeyUser ? has_ai_key(keyring) : has_smtp_password(keyring);
  }

  // Default construction supplies the store; SetUp replaces only the service name.
  Keyring keyring;
};

using KeyringCommands = KeyringTest;

// Each case plants an optional earlier value, calls the set command, then looks at the outcome
// three ways: the error text, the raw bytes in the store and the answers of the has and read
// commands. A refused value must leave the earlier one as it was.
TEST_F(KeyringCommands, SetThenHasAndRead) {
  struct Case {
    const char* label;
    std::string_view user;
    std::optional<std::string> before;  // stored beforehand
    std::string value;
    std::string error;                 // empty: accepted
    std::optional<std::string> after;  // what the store holds afterwards
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // one code point, two UTF-16 code units
  const std::string e_acute = "\xC3\xA9";        // two UTF-8 bytes, one code unit
  // Blanks outside ASCII, two or three UTF-8 bytes each: a trim that knew only ASCII blanks would
  // leave them on the key.
  const std::string nbsp = "\xC2\xA0", em_space = "\xE2\x80\x83", ideographic_space = "\xE3\x80\x80";
  // The long values sit on both sides of the limit. 639 emoji make 1278 units and "ab" brings them
  // to 1280, which is accepted; "a" and 640 emoji make 1281, which is refused although that is
  // only 641 characters. The padded key has 1283 units before trimming and 1280 after, so it fits.
  const Case cases[] = {
      {"blank-only password kept", kSmtpPasswordUser, std::nullopt, "   ", "", "   "},
      {"password not trimmed", kSmtpPasswordUser, std::nullopt, "\t p w \n", "", "\t p w \n"},
      {"password replaces the old one", kSmtpPasswordUser, "old", "new " + e_acute, "", "new " + e_acute},
      {"empty password", kSmtpPasswordUser, "old", "", "mot de passe vide", "old"},
      {"1280 code units", kSmtpPasswordUser, std::nullopt, repeat(emoji, 639) + "ab", "", repeat(emoji, 639) + "ab"},
      {"1281 code units", kSmtpPasswordUser, std::nullopt, "a" + repeat(emoji, 640), kTooLong, std::nullopt},
      {"1281 code units keep the old one", kSmtpPasswordUser, "old", repeat(e_acute, 1281), kTooLong, "old"},
      {"key trimmed of Unicode blanks", kAiKeyUser, std::nullopt, nbsp + "\t key 123" + em_space + "\r\n", "",
       "key 123"},
      {"blank-only key", kAiKeyUser, "old", " " + ideographic_space + "\n", "cl\xC3\xA9 vide", "old"},
      {"empty key", kAiKeyUser, std::nullopt, "", "cl\xC3\xA9 vide", std::nullopt},
      {"limit counted after trimming", kAiKeyUser, std::nullopt, "  " + repeat(e_acute, 1280) + "\n", "",
       repeat(e_acute, 1280)},
      {"1281 code units of key", kAiKeyUser, "old", repeat("x", 1281), kTooLong, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The cases share one service name, so a value left by the case before would otherwise pass
    // for this one's.
    forget_all();
    if (c.before) put_raw(c.user, utf16le(*c.before));

    const std::string error = error_of([&] {
      if (c.user == kAiKeyUser)
        set_ai_key(keyring, c.value);
      else
        set_smtp_password(keyring, c.value);
    });
    EXPECT_EQ(error, c.error);

    // An absent entry is nullopt and not an empty byte list, so a store that kept an empty item
    // would not pass for one that holds nothing.
    EXPECT_EQ(raw(c.user), c.after ? std::optional(utf16le(*c.after)) : std::nullopt);
    EXPECT_EQ(has(c.user), c.after.has_value());
    if (c.user == kSmtpPasswordUser) {
      std::string read;
      // When the read is refused the assignment never happens, so `read` stays empty and the error
      // alone tells why.
      const std::string read_error = error_of([&] { read = read_smtp_password(keyring).str(); });
      EXPECT_EQ(read, c.after.value_or(""));
      EXPECT_EQ(read_error, c.after ? "" : kNoPassword);
    }
  }
}

TEST_F(KeyringCommands, UndecodableSecretCountsAsAbsent) {
  // Bytes that are no valid UTF-16. The pair 3D D8 is the high surrogate D83D, which needs a low
  // surrogate right after it; 00 DE is the low surrogate DE00, which needs a high one before it.
  const std::pair<const char*, Bytes> secrets[] = {
      {"odd byte count", {'a', 0, 'b'}},
      {"lone high surrogate", {0x3D, 0xD8}},
      {"high surrogate then a letter", {0x3D, 0xD8, 'a', 0}},
      {"lone low surrogate", {0x00, 0xDE, 'a', 0}},
  };
  for (const auto& [label, bytes] : secrets) {
    SCOPED_TRACE(label);
    put_raw(kSmtpPasswordUser, bytes);
    put_raw(kAiKeyUser, bytes);
    EXPECT_FALSE(has_smtp_password(keyring));
    EXPECT_FALSE(has_ai_key(keyring));
    EXPECT_EQ(error_of([&] { read_smtp_password(keyring); }), kNoPassword);
    // Such an entry can still be removed.
    EXPECT_EQ(error_of([&] { clear_smtp_password(keyring); }), "");
    // The has command said no even before the clear, so only a look at the raw entry shows that it
    // is really gone.
    EXPECT_FALSE(raw(kSmtpPasswordUser));
  }
}

TEST_F(KeyringCommands, ClearTwiceSucceedsAndLeavesNothing) {
  set_ai_key(keyring, "key");
  set_smtp_password(keyring, "pw");
  // The first round removes the entries and the second finds none; both must succeed, so a caller
  // need not check before clearing.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(error_of([&] { clear_ai_key(keyring); }), "") << "clear #" << i + 1;
    EXPECT_EQ(error_of([&] { clear_smtp_password(keyring); }), "") << "clear #" << i + 1;
  }
  EXPECT_FALSE(has_ai_key(keyring));
  EXPECT_FALSE(has_smtp_password(keyring));
  // Each entry is its own: clearing one leaves the other.
  set_ai_key(keyring, "key");
  set_smtp_password(keyring, "pw");
  clear_smtp_password(keyring);
  EXPECT_TRUE(has_ai_key(keyring));
}

// The e-mail commands read the password on a worker thread of the task pool.
TEST_F(KeyringCommands, PasswordReadableFromAnotherThread) {
  set_smtp_password(keyring, "s3cret");
  std::string read;
  std::thread worker([&] { read = read_smtp_password(keyring).str(); });
  // The join comes before `read` is looked at, so the worker's write is complete and visible here.
  worker.join();
  EXPECT_EQ(read, "s3cret");
}

// The bytes behind a device key text, decoded by GLib rather than by the code under test.
Bytes decoded_key(const std::string& text) {
  // The length comes from the decoder, as a key may contain zero bytes. GLib skips characters
  // outside the base64 alphabet instead of failing, so callers check the decoded size.
  gsize n = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &n);
  Bytes out(bytes, bytes + n);
  g_free(bytes);
  return out;
}

TEST_F(KeyringCommands, DeviceKeyIsMadeOnceThenAnsweredAgain) {
  const std::string first = sync_device_key(keyring).str();
  // 32 bytes fill eleven groups of three, the last one padded, and each group becomes four
  // characters: 44 in all.
  ASSERT_EQ(first.size(), 44u);
  EXPECT_EQ(decoded_key(first).size(), 32u);
  // The store holds the base64 text in UTF-16, as for the other secrets, and not the 32 raw bytes.
  EXPECT_EQ(raw(kSyncDeviceKeyUser), std::optional(utf16le(first)));
  EXPECT_EQ(sync_device_key(keyring).str(), first);

  // Another store (another user account) gets a key of its own.
  Keyring other = keyring;
  // The copy uses the same store and differs only in its service name, so that name alone must
  // keep the two keys apart.
  other.service += "-other";
  const std::string theirs = sync_device_key(other).str();
  EXPECT_NE(theirs, first);
  // TearDown clears only the fixture's own service name, so this entry has to be removed by hand.
  other.store->remove(make_entry(other.service, kSyncDeviceKeyUser));
}

TEST_F(KeyringCommands, DeviceKeyReplacesWhatIsNoKey) {
  // Each value fails at a different stage: nothing to decode, broken UTF-16, a text of 8
  // characters instead of 44, and a text of exactly 44 characters outside the base64 alphabet,
  // which a check of the length alone would let through.
  const std::pair<const char*, Bytes> stored[] = {
      {"empty", {}},
      {"not UTF-16", {0x3D, 0xD8}},
      {"too short", utf16le("c2hvcnQ=")},
      {"not base64", utf16le(repeat("*", 43) + "=")},
  };
  for (const auto& [label, bytes] : stored) {
    SCOPED_TRACE(label);
    put_raw(kSyncDeviceKeyUser, bytes);
    const std::string key = sync_device_key(keyring).str();
    EXPECT_EQ(decoded_key(key).size(), 32u);
    // The new key must also have replaced the bad value in the store; otherwise the next call
    // would make yet another key.
    EXPECT_EQ(raw(kSyncDeviceKeyUser), std::optional(utf16le(key)));
  }
}

// Two first calls side by side must agree on one key, or tokens get enciphered under a lost one.
TEST_F(KeyringCommands, DeviceKeyFirstCallsAgree) {
  // Sized before the threads start, so each one writes to its own element and no element moves
  // while they run.
  std::vector<std::string> keys(6);
  std::vector<std::thread> threads;
  for (auto& k : keys) threads.emplace_back([&] { k = sync_device_key(keyring).str(); });
  for (auto& t : threads) t.join();
  for (const auto& k : keys) EXPECT_EQ(k, keys[0]);
}

// What a command answered. A command that answers null has `value` set to a JSON null, which is
// not the same as an unset `value`; both members stay unset when no reply came.
struct Outcome {
  std::optional<json> value;
  std::optional<std::string> error;
};

// The credential commands answer before dispatch returns.
// The registry the credential commands are dispatched through; each fixture fills it.
CommandRegistry& commands() {
  // One registry serves the whole process, so the fixtures that use it empty it before and after
  // each test.
  static CommandRegistry registry;
  return registry;
}

Outcome dispatch(const std::string& name, json args) {
  Outcome out;
  Call call;
  call.name = name;
  call.args = std::move(args);
  // Both callbacks write to the local `out`, so the reply has to come before this function
  // returns. That holds for the credential commands, and the check below reports one that did not
  // answer in time.
  call.reply = {[&](json v) { out.value = std::move(v); }, [&](std::string e) { out.error = std::move(e); }};
  Invoker(commands()).dispatch(std::move(call));
  EXPECT_TRUE(out.value || out.error) << name << " was not answered at once";
  return out;
}

class KeyringDispatch : public KeyringTest {
 protected:
  void SetUp() override {
    // The base goes first because it sets the service name, which must be in place when the
    // commands are built from the keyring.
    KeyringTest::SetUp();
    commands() = CommandRegistry();
    // In front of `::` a lookup ignores variables, so `keyring::` is the namespace although the
    // fixture has a member of the same name.
    commands().add(keyring::commands(keyring));
  }
  void TearDown() override {
    // The commands were built from this fixture's keyring, so they leave the registry before the
    // fixture goes.
    commands() = CommandRegistry();
    KeyringTest::TearDown();
  }
};

TEST_F(KeyringDispatch, CommandsInSequence) {
  struct Step {
    const char* name;
    json args;
    json value;         // expected answer when error is empty
    std::string error;  // expected rejection
  };
  const std::string missing =
      "invalid args `value` for command `keyring_set_smtp_password`: command keyring_set_smtp_password missing "
      "required key value";
  const std::string wrong_type =
      "invalid args `value` for command `keyring_set_ai_key`: invalid type: integer `5`, expected a string";
  // The steps share one store and build on each other, so their order matters. The refused values
  // come first and the has commands after them prove that nothing was written; later the password
  // is cleared twice while the AI key must stay until its own clear.
  const Step steps[] = {
      {"keyring_has_smtp_password", json::object(), false, ""},
      {"keyring_set_smtp_password", json::object(), nullptr, missing},
      {"keyring_set_smtp_password", {{"value", ""}}, nullptr, "mot de passe vide"},
      {"keyring_set_ai_key", {{"value", 5}}, nullptr, wrong_type},
      {"keyring_set_ai_key", {{"value", nullptr}}, nullptr,
       "invalid args `value` for command `keyring_set_ai_key`: invalid type: null, expected a string"},
      {"keyring_set_ai_key", {{"value", " \n"}}, nullptr, "cl\xC3\xA9 vide"},
      {"keyring_has_smtp_password", json::object(), false, ""},  // nothing was written
      {"keyring_has_ai_key", json::object(), false, ""},
      {"keyring_set_smtp_password", {{"value", "pw"}}, nullptr, ""},  // answers null, never the secret
      {"keyring_set_ai_key", {{"value", " key "}}, nullptr, ""},
      {"keyring_has_smtp_password", {{"ignored", 1}}, true, ""},
      {"keyring_has_ai_key", json::object(), true, ""},
      {"keyring_clear_smtp_password", json::object(), nullptr, ""},
      {"keyring_clear_smtp_password", json::object(), nullptr, ""},
      {"keyring_has_smtp_password", json::object(), false, ""},
      {"keyring_has_ai_key", json::object(), true, ""},
      {"keyring_clear_ai_key", json::object(), nullptr, ""},
      {"keyring_has_ai_key", json::object(), false, ""},
  };
  int i = 0;
  for (const auto& s : steps) {
    // The trace gives the step's position counted from 1, as several steps have the same command
    // and arguments.
    SCOPED_TRACE(std::to_string(++i) + ": " + s.name + " " + s.args.dump());
    const Outcome o = dispatch(s.name, s.args);
    if (s.error.empty()) {
      EXPECT_FALSE(o.error) << *o.error;
      EXPECT_EQ(o.value, s.value);
    } else {
      // The placeholder makes a command that was wrongly accepted show up as a readable mismatch
      // instead of an access to an unset optional.
      EXPECT_EQ(o.error.value_or("<resolved>"), s.error);
    }
  }
}

TEST_F(KeyringDispatch, DeviceKeyCommandAnswersOneStoredKey) {
  const Outcome first = dispatch("keyring_sync_device_key", json::object());
  ASSERT_FALSE(first.error) << *first.error;
  // Stops the test here, as the next line would read a value that is missing or of another type.
  ASSERT_TRUE(first.value && first.value->is_string());
  const std::string key = first.value->get<std::string>();
  EXPECT_EQ(decoded_key(key).size(), 32u);
  // An argument the command does not know is ignored, and the second call must answer the key made
  // by the first.
  EXPECT_EQ(dispatch("keyring_sync_device_key", {{"ignored", 1}}).value, first.value);
  EXPECT_EQ(raw(kSyncDeviceKeyUser), std::optional(utf16le(key)));
  // Clearing the other secrets leaves the key alone.
  dispatch("keyring_clear_smtp_password", json::object());
  dispatch("keyring_clear_ai_key", json::object());
  EXPECT_EQ(dispatch("keyring_sync_device_key", json::object()).value, first.value);
}

// --- the program's own entries, as other programs see them in the Secret Service ---------------

struct Item {
  // One stored item as libsecret reports it, copied out so that nothing refers to GLib memory.
  std::string label;
  std::string service;
  std::string username;
  Bytes secret;
};

// Searches by the two attributes through libsecret itself, past the credential store under test,
// and answers every match so that duplicates show up.
std::vector<Item> items_in_secret_service(const std::string& service, std::string_view user) {
  GError* error = nullptr;
  SecretService* ss = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!ss) {
    // Marks the test as failed, so the empty list returned below cannot pass for a store without
    // items.
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  // The table has no free functions and only borrows its strings, so `service` and `username` must
  // outlive it.
  GHashTable* attrs = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attrs, const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  // A string_view need not end in a zero, which the C interface requires, hence the copy.
  const std::string username(user);
  g_hash_table_insert(attrs, const_cast<char*>("username"), const_cast<char*>(username.c_str()));
  // Without the "all" flag the search stops at one match and would hide a duplicate; without the
  // "load secrets" flag the items would come back without their secret.
  const auto flags =
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  GList* found = secret_service_search_sync(ss, nullptr, attrs, flags, nullptr, &error);
  std::vector<Item> items;
  for (GList* l = found; l; l = l->next) {
    auto* item = SECRET_ITEM(l->data);
    Item out;
    gchar* label = secret_item_get_label(item);
    out.label = label;
    g_free(label);
    GHashTable* a = secret_item_get_attributes(item);
    // The search matched on both attributes, so neither lookup gives null.
    out.service = static_cast<const char*>(g_hash_table_lookup(a, "service"));
    out.username = static_cast<const char*>(g_hash_table_lookup(a, "username"));
    g_hash_table_unref(a);
    if (SecretValue* v = secret_item_get_secret(item)) {
      gsize n = 0;
      // `p` points into `v`, so the bytes are copied before the value is released.
      const gchar* p = secret_value_get(v, &n);
      out.secret.assign(p, p + n);
      secret_value_unref(v);
    }
    items.push_back(out);
  }
  // Frees the list and gives up the reference held on each item; `items` has its own copies by
  // now.
  g_list_free_full(found, g_object_unref);
  if (error) g_error_free(error);
  g_hash_table_unref(attrs);
  g_object_unref(ss);
  return items;
}

// Works on the program's real entries: SetUp keeps their raw bytes and TearDown writes them back,
// so even a value that is no valid UTF-16 returns unchanged.
class KeyringProgramEntries : public ::testing::Test {
 protected:
  // Run by hand on a desktop, this test would otherwise overwrite the user's own entries.
  void SetUp() override {
    // The device key is not in this list, so a test on this fixture must leave that entry alone.
    for (auto user : {kSmtpPasswordUser, kAiKeyUser}) {
      try {
        SecretBytes b = program.store->read(make_entry(program.service, user));
        saved.emplace_back(std::string(user), Bytes(b.data(), b.data() + b.size()));
      } catch (const CredentialError&) {
      }
    }
    commands() = CommandRegistry();
    register_program_commands(commands(), HostServices{});
  }
  void TearDown() override {
    commands() = CommandRegistry();
    // Only entries that existed before are written back; a test that creates others has to clear
    // them itself.
    for (const auto& [user, bytes] : saved)
      program.store->write(make_entry(program.service, user), SecretBytes(bytes.data(), bytes.size()));
  }
  Keyring program;
  std::vector<std::pair<std::string, Bytes>> saved;
};

TEST_F(KeyringCommands, DeviceKeyIsOneLabelledItemOfTheService) {
  const std::string key = sync_device_key(keyring).str();
  // The second call must find the stored key; had it written another item, the count below would
  // be 2.
  sync_device_key(keyring);
  const auto items = items_in_secret_service(keyring.service, "sync-device-key");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, "sync-device-key." + keyring.service);
  EXPECT_EQ(items[0].secret, utf16le(key));
}

TEST_F(KeyringProgramEntries, OneLabelledItemPerEntryHoldingUtf16) {
  const std::string password = "p\xC3\xA9 w";
  ASSERT_FALSE(dispatch("keyring_set_smtp_password", {{"value", "first"}}).error);
  ASSERT_FALSE(dispatch("keyring_set_smtp_password", {{"value", password}}).error);
  ASSERT_FALSE(dispatch("keyring_set_ai_key", {{"value", " k1 "}}).error);

  // Service, user and label are spelled out here instead of taken from the constants, so a change
  // to a name under which existing secrets are stored makes the test fail.
  const auto smtp = items_in_secret_service("mira-bou", "smtp-password");
  ASSERT_EQ(smtp.size(), 1u) << "a second write replaces the item";
  EXPECT_EQ(smtp[0].label, "smtp-password.mira-bou");
  EXPECT_EQ(smtp[0].secret, utf16le(password));
  const auto ai = items_in_secret_service("mira-bou", "gemini-api-key");
  ASSERT_EQ(ai.size(), 1u);
  EXPECT_EQ(ai[0].label, "gemini-api-key.mira-bou");
  EXPECT_EQ(ai[0].secret, utf16le("k1"));
  // Called without a keyring, the read must reach the same entry the registered command wrote.
  EXPECT_EQ(read_smtp_password().str(), password);

  EXPECT_FALSE(dispatch("keyring_clear_smtp_password", json::object()).error);
  EXPECT_FALSE(dispatch("keyring_clear_ai_key", json::object()).error);
  EXPECT_TRUE(items_in_secret_service("mira-bou", "smtp-password").empty());
  EXPECT_TRUE(items_in_secret_service("mira-bou", "gemini-api-key").empty());
}

// --- no Secret Service at all ---------------------------------------------------------------------

// Runs the test below in a child process whose session bus address leads nowhere: libsecret
// keeps its connection for the life of a process, so this cannot be done in this one.
TEST(KeyringUnreachable, NothingFallsBackWhenNoStoreAnswers) {
  gchar** env = g_get_environ();
  // Changes a copy of the environment, so this process keeps its own bus address. The call may
  // move the array, hence the assignment back to `env`.
  env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/mira-bou-test-bus", TRUE);
  // Starts this same test program again with a single test selected. Its DISABLED_ prefix keeps
  // that test out of ordinary runs, so the child needs the flag that lets disabled tests run.
  const gchar* argv[] = {"/proc/self/exe", "--gtest_filter=KeyringUnreachable.DISABLED_ChildWithoutSessionBus",
                         "--gtest_also_run_disabled_tests", nullptr};
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr, nullptr,
                           &out, nullptr, &status, &error))
      << error->message;
  g_strfreev(env);
  const std::string output = out;
  g_free(out);
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << output;
  // A filter that matches nothing can also end with status zero, so the count in the output proves
  // that the test really ran.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(KeyringUnreachable, DISABLED_ChildWithoutSessionBus) {
  const Keyring keyring{&platform_credential_store(), "mira-bou-test-unreachable"};
  // Whatever changes the store, and the device key that needs it, must report the failure. The has
  // commands and the password read below treat an unreachable store like an absent entry instead.
  for (const auto& fail : {
           error_of([&] { set_smtp_password(keyring, "pw"); }),
           error_of([&] { set_ai_key(keyring, "key"); }),
           error_of([&] { clear_smtp_password(keyring); }),
           error_of([&] { clear_ai_key(keyring); }),
           error_of([&] { sync_device_key(keyring); }),
       }) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(fail.rfind(kNoAccess, 0), 0u) << fail;
    EXPECT_GT(fail.size(), std::string(kNoAccess).size()) << "the system's message follows";
  }
  EXPECT_FALSE(has_smtp_password(keyring));
  EXPECT_FALSE(has_ai_key(keyring));
  EXPECT_EQ(error_of([&] { read_smtp_password(keyring); }), kNoPassword);
}

}  // namespace
}  // namespace mb
