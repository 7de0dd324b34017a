// The AI commands against the local stand-in of the AI service: request bodies byte for byte,
// the commands' own refusals, the status mapping, the strict answer reader and the client.
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "ai/ai_commands.hpp"
#include "ai/answer_text.hpp"
#include "ai/chat_request.hpp"
#include "ai/http_client.hpp"
#include "fake_ai_service.hpp"
#include "framework/commands/invoke.hpp"

namespace mb {
namespace {

using fakes::FakeAiService;
using fakes::ScriptedAnswer;
using fakes::chat_answer;

// The fake service is built with this token and the argument builders below send it, so both sides
// change together. With nothing scripted, the fake accepts a call carrying it and answers 401 to
// one with an empty token.
const std::string kToken = "mrbu_0123456789abcdef0123456789abcdef0123456789abcdef";

// The texts the service must receive, written out here independently of the data files.
const std::string kNamePrompt =
    "Tu es un assistant pour une assistante maternelle. À partir du nom d'un objet pédagogique, suggère : les thèmes "
    "pédagogiques pertinents (parmi : Motricité globale, Motricité fine, Langage, Sensoriel, Jeu symbolique, Créatif, "
    "Musical, Logique, Nature), l'âge minimum recommandé en mois (entre 6 et 60), le lieu d'usage (Intérieur, "
    "Extérieur, ou Les deux), une justification courte, et des notes pratiques d'usage (2 ou 3 phrases : conseils "
    "d'animation, précautions, idées d'utilisation, rangement). Réponds UNIQUEMENT avec un objet JSON valide aux clés "
    "exactes : themes (array de strings), age_min_mois (int), lieu (string), justification (string courte), notes "
    "(string).";
// Both material prompts are pasted unescaped into the JSON of the golden requests. That works
// because they hold no straight quotation mark and no backslash; a text that gains one needs the
// escaped form used for the day prompt.
const std::string kPhotoPrompt =
    "Tu es un assistant pour une assistante maternelle. À partir de la photo d'un objet pédagogique pour enfants en "
    "bas âge, identifie l'objet précisément et suggère : son nom court et clair (ex : « piano d'éveil VTech », « cubes "
    "en bois », « livre tissu ferme »), les thèmes pédagogiques pertinents (parmi : Motricité globale, Motricité fine, "
    "Langage, Sensoriel, Jeu symbolique, Créatif, Musical, Logique, Nature), l'âge minimum recommandé en mois (entre 6 "
    "et 60), le lieu d'usage (Intérieur, Extérieur, ou Les deux), une justification courte, et des notes pratiques "
    "d'usage (2 ou 3 phrases : conseils d'animation, précautions, idées d'utilisation, rangement). Réponds UNIQUEMENT "
    "avec un objet JSON valide aux clés exactes : nom (string), themes (array de strings), age_min_mois (int), lieu "
    "(string), justification (string courte), notes (string).";
// The text starts with a space because it is joined straight to the full stop that ends a material
// prompt. `name` is the French name with the language's own name in brackets, such as "espagnol
// (Español)". The day prompt does not use it: there the language is named within the prompt.
std::string language_instruction(const std::string& name) {
  return " IMPORTANT — langue : rédige les champs de texte libre (nom, justification, notes) en " + name +
         ". En revanche, les valeurs du champ `themes` doivent rester EXACTEMENT celles de la liste française "
         "ci-dessus, et `lieu` doit rester l'une de : Intérieur, Extérieur, Les deux (en français) — ce sont des "
         "identifiants internes, ne les traduis pas.";
}
// As they appear inside the request's JSON text (the quotation marks escaped).
const std::string kDayPromptJson =
    "Tu es un assistant pour une assistante maternelle. On te donne les activités prévues pour une journée et la liste "
    "des enfants présents (prénom + âge en mois). Pour CHAQUE activité, réécris une consigne de déroulé courte (2 à 3 "
    "phrases), concrète et bienveillante, ADAPTÉE aux enfants présents : nomme les enfants quand c'est pertinent et "
    "ajuste selon leur âge. Reste fidèle à l'activité d'origine, n'invente pas de matériel. Rédige chaque consigne en "
    "allemand (Deutsch). Réponds UNIQUEMENT avec un objet JSON valide aux clés exactes : { \\\"consignes\\\": [ { "
    "\\\"id\\\": \\\"<id de l'activité fourni>\\\", \\\"consigne\\\": \\\"<texte>\\\" } ] }, un élément par activité, en "
    "réutilisant exactement les id fournis.";

// Expected for status 429 alone; the text after it stands for 502, 503 and 504, whatever their
// bodies say.
const std::string kLoad = "l'assistant ia est très sollicité en ce moment. patientez quelques secondes puis réessayez.";
const std::string kLate = "l'assistant ia n'a pas répondu à temps. réessayez dans un instant.";

// An answered call sets one of the two. Both stay empty when the call ran out of time. A command
// that answers null still sets `value`, to a JSON null, so "answered null" and "not answered" can
// be told apart.
struct Outcome {
  std::optional<ojson> value;
  std::optional<std::string> error;
};

// The AI commands as registered at start-up, pointed at `service`; the registry `dispatch` uses.
std::unique_ptr<CommandRegistry>& commands() {
  // Handed out by reference so that use_ai_service can replace the pointer. It is null until then,
  // and `dispatch` dereferences it, so a service must be set before the first call.
  static std::unique_ptr<CommandRegistry> registry;
  return registry;
}
// Builds a whole new registry instead of changing the old one, which is destroyed by the
// assignment. Tests call it before they create an Invoker, and may call it again to move on to
// another address.
void use_ai_service(const ai::AiService& service) {
  commands() = std::make_unique<CommandRegistry>();
  commands()->add(ai::commands(service));
}

// Dispatches one call as the interface does and turns the main loop until it is answered.
Outcome dispatch(const std::string& name, json args) {
  // Local to the call, yet it outlives the wait below, so it is still there while the command
  // runs.
  Invoker invoker(*commands());
  // The result and the flag are shared with the reply callbacks, which hold their own references.
  // A reply that comes after the deadline then writes to live memory and not to the stack of a
  // function that has returned.
  auto out = std::make_shared<Outcome>();
  auto answered = std::make_shared<bool>(false);
  Call call;
  call.name = name;
  call.args = std::move(args);
  // The comma expression stores the result first and raises the flag second, so a raised flag
  // means that the outcome is filled in.
  call.reply = ReplyOnce([out, answered](ojson v) { out->value = std::move(v), *answered = true; },
                      [out, answered](std::string e) { out->error = std::move(e), *answered = true; });
  invoker.dispatch(std::move(call));
  // Twenty seconds in microseconds, on the monotonic clock so that a change of the wall clock
  // cannot stretch or cut the wait. The loop is turned with FALSE, which does not block: the
  // deadline is checked again even if no event ever arrives.
  const gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!*answered && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns an Outcome. After a timeout the caller gets an Outcome with both members empty.
  EXPECT_TRUE(*answered) << name << " was never answered";
  return *out;
}

// The defaults make a call that passes the command's own checks, so a test names only the argument
// it is about.
json name_args(const std::string& nom = "balle", const std::string& lang = "fr") {
  return {{"nom", nom}, {"lang", lang}, {"token", kToken}};
}
// Neither the photo nor the type is checked here, so tests can pass empty, oversized or badly
// typed values through to the command.
json photo_args(const std::string& photo, const std::string& mime, const std::string& lang = "fr") {
  return {{"photoBase64", photo}, {"mimeType", mime}, {"lang", lang}, {"token", kToken}};
}
// Both lists are passed on as given, including malformed children, because reading them is the
// command's task.
json day_args(json activites, json enfants, const std::string& lang = "fr") {
  return {{"activites", std::move(activites)}, {"enfants", std::move(enfants)}, {"lang", lang}, {"token", kToken}};
}
// A day needs at least one activity for a request to go out: an empty list is answered on the
// spot. json::array keeps the outer braces a list with one object in it.
json one_activity() { return json::array({{{"id", "ACT001"}, {"titre", "Pâte à sel"}, {"consigne", "Malaxer."}}}); }

// Holds all the fields the reader requires, for tests that look at the request or at the transport
// and not at the answer. `nom` is left out, which the reader accepts.
const char* kSuggestion =
    R"({"themes":["Motricité fine","Sensoriel"],"age_min_mois":12,"lieu":"Intérieur","justification":"Texture.","notes":"Laver."})";

// One fake service is started for the whole suite and shared through a static pointer. Tests stay
// independent only because SetUp clears what the fake has recorded and been told to answer, so a
// new test must not count on anything from an earlier one.
class AiCommands : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new FakeAiService(kToken); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  // The registry is rebuilt for each test as well, since some tests point it at another address or
  // at an untrusted certificate and do not put it back.
  void SetUp() override {
    service_->reset();
    use_ai_service({service_->url(), service_->ca_pem()});
  }

  FakeAiService& service() { return *service_; }
  // Checks that exactly one request was sent and returns its body. With none recorded it returns
  // an empty text, so that front() is not called on an empty list; the caller's own comparison
  // then fails too.
  std::string only_body() {
    auto requests = service_->requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? "" : requests.front().body;
  }
  static FakeAiService* service_;
};
// A static data member that is not inline needs this definition outside the class. It stays null
// until SetUpTestSuite runs.
FakeAiService* AiCommands::service_ = nullptr;

TEST_F(AiCommands, MaterialFromNameSendsTheGoldenRequest) {
  service().script(chat_answer(kSuggestion));
  // The name carries a tab, spaces and a no-break space (U+00A0) around it. The request must hold
  // « balle à picots » with all of them gone and the inner spaces kept.
  Outcome o = dispatch("ai_analyze_material", name_args(" \t balle à picots\u00a0 ", "es"));
  ASSERT_FALSE(o.error) << *o.error;

  // Object keys stand in alphabetical order at every level, while `required` is a list and keeps
  // an order of its own: themes first, notes last. The comparison is on the text, so a reordered
  // key fails even though the JSON would mean the same.
  const std::string golden =
      R"({"max_tokens":2048,"messages":[{"content":")" + kNamePrompt + language_instruction("espagnol (Español)") +
      R"(","role":"system"},{"content":"Nom de l'objet : « balle à picots ».","role":"user"}],)"
      R"("response_format":{"json_schema":{"name":"suggestion_materiel","schema":{"additionalProperties":false,)"
      R"("properties":{"age_min_mois":{"type":"integer"},"justification":{"type":"string"},"lieu":{"type":"string"},)"
      R"("notes":{"type":"string"},"themes":{"items":{"type":"string"},"type":"array"}},)"
      R"("required":["themes","age_min_mois","lieu","justification","notes"],"type":"object"},"strict":true},)"
      R"("type":"json_schema"},"temperature":0.4})";
  EXPECT_EQ(only_body(), golden);

  const auto request = service().requests().front();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/ai");
  // ASSERT, because the next line dereferences the header and must not run when it is absent.
  ASSERT_TRUE(request.header("x-mrbu-token"));
  EXPECT_EQ(*request.header("x-mrbu-token"), kToken);
  ASSERT_TRUE(request.header("content-type"));
  EXPECT_EQ(*request.header("content-type"), "application/json");
  // With an Expect header the client would hold the body back until the server sends 100 Continue,
  // which costs a round trip or a wait.
  EXPECT_FALSE(request.header("expect"));
}

TEST_F(AiCommands, MaterialFromPhotoSendsTheGoldenRequest) {
  service().script(chat_answer(kSuggestion));
  // The type arrives with spaces and a line break around it and must reach the data URL as plain
  // image/png. The region in "en-GB" is ignored: the prompt asks for "anglais (English)".
  Outcome o = dispatch("ai_analyze_material_from_photo", photo_args("iVBORw0KGgo=", "  image/png\n", "en-GB"));
  ASSERT_FALSE(o.error) << *o.error;

  // Differs from the request by name in four ways besides the prompt: the user message is a list
  // of a text part and an image part, the schema has its own name, `nom` is added as the last
  // required field, and the temperature is 0.3 instead of 0.4.
  const std::string golden =
      R"({"max_tokens":2048,"messages":[{"content":")" + kPhotoPrompt + language_instruction("anglais (English)") +
      R"(","role":"system"},{"content":[{"text":"Voici la photo de l'objet pédagogique. Identifie-le et complète la )"
      R"(fiche.","type":"text"},{"image_url":{"url":"data:image/png;base64,iVBORw0KGgo="},"type":"image_url"}],)"
      R"("role":"user"}],"response_format":{"json_schema":{"name":"suggestion_materiel_photo","schema":)"
      R"({"additionalProperties":false,"properties":{"age_min_mois":{"type":"integer"},"justification":)"
      R"({"type":"string"},"lieu":{"type":"string"},"nom":{"type":"string"},"notes":{"type":"string"},"themes":)"
      R"({"items":{"type":"string"},"type":"array"}},"required":["themes","age_min_mois","lieu","justification",)"
      R"("notes","nom"],"type":"object"},"strict":true},"type":"json_schema"},"temperature":0.3})";
  EXPECT_EQ(only_body(), golden);
  EXPECT_FALSE(service().requests().front().header("expect"));
}

TEST_F(AiCommands, DayPersonalisationSendsTheGoldenRequest) {
  service().script(chat_answer(R"({"consignes":[]})"));
  // Two activities share an id and both must be sent, in this order. `deroule` is not part of what
  // the service is told and has to disappear.
  const json activities = json::array({
      {{"id", "ACT001"}, {"titre", "Pâte à sel"}, {"consigne", "Étape 1\nÉtape \"2\""}, {"deroule", "ignoré"}},
      {{"id", "ACT001"}, {"titre", "Pâte à sel"}, {"consigne", ""}},
  });
  // A missing age and a null age both go out as null, while 0 stays 0: a newborn's age must not be
  // taken for an absent one. The `photo` key is dropped.
  const json children = json::array({
      {{"prenom", "Léa"}},
      {{"prenom", "Noé"}, {"age_mois", 0}, {"photo", "x"}},
      {{"prenom", "Zoé"}, {"age_mois", nullptr}},
  });
  Outcome o = dispatch("ai_personalize_day", day_args(activities, children, "de-DE"));
  ASSERT_FALSE(o.error) << *o.error;

  // The two lists are JSON text inside a JSON string, so they are escaped twice. The quote in
  // Étape "2" becomes \" in the inner text and \\\" in the body. The line break inside the
  // consigne ends up as \\n, whereas the one between the two lists, which belongs to the outer
  // text alone, is \n.
  const std::string golden =
      R"({"max_tokens":2048,"messages":[{"content":")" + kDayPromptJson +
      R"(","role":"system"},{"content":"Enfants présents : [{\"age_mois\":null,\"prenom\":\"Léa\"},)"
      R"({\"age_mois\":0,\"prenom\":\"Noé\"},{\"age_mois\":null,\"prenom\":\"Zoé\"}]\nActivités du jour : )"
      R"([{\"consigne\":\"Étape 1\\nÉtape \\\"2\\\"\",\"id\":\"ACT001\",\"titre\":\"Pâte à sel\"},)"
      R"({\"consigne\":\"\",\"id\":\"ACT001\",\"titre\":\"Pâte à sel\"}]","role":"user"}],)"
      R"("response_format":{"json_schema":{"name":"consignes_journee","schema":{"additionalProperties":false,)"
      R"("properties":{"consignes":{"items":{"additionalProperties":false,"properties":{"consigne":)"
      R"({"type":"string"},"id":{"type":"string"}},"required":["id","consigne"],"type":"object"},"type":"array"}},)"
      R"("required":["consignes"],"type":"object"},"strict":true},"type":"json_schema"},"temperature":0.6})";
  EXPECT_EQ(only_body(), golden);
}

TEST_F(AiCommands, DayWithoutChildrenSendsAnEmptyList) {
  service().script(chat_answer(R"({"consignes":[]})"));
  ASSERT_FALSE(dispatch("ai_personalize_day", day_args(one_activity(), json::array())).error);
  const json body = json::parse(only_body());
  const std::string user = body["messages"][1]["content"];
  // The children's list takes up the first line of the user message and the activities the second,
  // so cutting at the first line break isolates the children.
  EXPECT_EQ(user.substr(0, user.find('\n')), "Enfants présents : []");
  // French is named inside the day prompt itself; no separate language instruction follows.
  const std::string system = body["messages"][0]["content"];
  // Searching on to "Réponds" proves that nothing stands between the language and the next
  // sentence, such as a second name in brackets.
  EXPECT_NE(system.find("Rédige chaque consigne en français. Réponds"), std::string::npos);
  EXPECT_EQ(system.find("IMPORTANT"), std::string::npos);
}

TEST_F(AiCommands, EmptyDayAnswersAtOnceWithoutARequest) {
  json args = day_args(json::array(), json::array({{{"prenom", "Tom"}}}), "");
  // The language is empty too. With no activity there is nothing to ask, so neither value matters
  // and the answer is an empty list, not an error.
  args["token"] = "";
  Outcome o = dispatch("ai_personalize_day", args);
  ASSERT_TRUE(o.value);
  EXPECT_EQ(o.value->dump(), "[]");
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommands, RefusalsComeInOrderAndSendNothing) {
  // The two sizes sit on either side of the limit. 2,000,000 Base64 characters carry 1,500,000
  // bytes, four characters for three bytes, which is the 1.5 Mo named in the error text.
  const std::string limit(2'000'000, 'A');
  const std::string over(2'000'001, 'A');
  const std::string size_text = "photo trop volumineuse : compressez-la (max ~1,5 Mo).";
  const std::string type_text = "format d'image non supporté (jpeg, png ou webp attendu).";
  struct Case {
    const char* command;
    json args;
    std::string error;
  };
  json no_token = name_args();
  no_token.erase("token");
  // Several cases break two rules at once to fix the order of the checks: an empty photo of type
  // gif is reported as empty, and an oversized gif as too large. The photo exactly at the limit
  // gets as far as the type check, which is case-sensitive, takes no parameters and does not know
  // image/jpg. The second name is made only of Unicode blanks and counts as empty.
  const Case cases[] = {
      {"ai_analyze_material", name_args(" \t\n "), "nom vide"},
      {"ai_analyze_material", name_args("\u3000\u2003\u0085\u000b"), "nom vide"},
      {"ai_analyze_material_from_photo", photo_args("", "image/gif"), "photo vide"},
      {"ai_analyze_material_from_photo", photo_args(over, "image/gif"), size_text},
      {"ai_analyze_material_from_photo", photo_args(limit, "image/PNG"), type_text},
      {"ai_analyze_material_from_photo", photo_args("AAAA", "image/jpg"), type_text},
      {"ai_analyze_material_from_photo", photo_args("AAAA", "image/jpeg; charset=x"), type_text},
      // A line break in the token would smuggle in headers of its own.
      {"ai_test_key", {{"token", "t\r\nx-other: 1"}}, "réseau indisponible : invalid header value"},
      {"ai_analyze_material", no_token,
       "invalid args `token` for command `ai_analyze_material`: command ai_analyze_material missing required key token"},
      {"ai_personalize_day", day_args(one_activity(), json::array({{{"prenom", nullptr}}})),
       "invalid args `enfants` for command `ai_personalize_day`: invalid type: null, expected a string"},
      {"ai_personalize_day", day_args(one_activity(), json::array({{{"prenom", "Tom"}, {"age_mois", 6.5}}})),
       "invalid args `enfants` for command `ai_personalize_day`: invalid type: floating point `6.5`, expected u32"},
  };
  // If a command answers instead of refusing, the mismatch shows "<answered>" next to the expected
  // text.
  for (const auto& c : cases) {
    Outcome o = dispatch(c.command, c.args);
    EXPECT_EQ(o.error.value_or("<answered>"), c.error) << c.command;
  }
  // The fake is not reset between the cases, so this one check covers all of them.
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommands, PhotoAtTheSizeLimitIsSentUntouched) {
  std::string photo(2'000'000, 'A');
  // Five characters replace five, so the length stays exactly at the limit.
  photo.replace(0, 5, "!not=");  // not Base64: the service decides
  service().script(chat_answer(kSuggestion));
  ASSERT_FALSE(dispatch("ai_analyze_material_from_photo", photo_args(photo, "image/webp")).error);
  const json body = json::parse(only_body());
  EXPECT_EQ(body["messages"][1]["content"][1]["image_url"]["url"], "data:image/webp;base64," + photo);
  EXPECT_FALSE(service().requests().front().header("expect")) << "a large body waits for no 100-continue";
}

// The text for a failed call depends first on the status: 429, 502, 503 and 504 have fixed texts,
// and the other failures quote the status and the message found in the body. A 200 can still fail,
// either as unreadable when the body is not JSON or as empty when it holds no answer text.
TEST_F(AiCommands, StatusesMapToTheirTexts) {
  auto answer = [](int status, std::string body, std::string type = "application/json") {
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.content_type = std::move(type);
    return a;
  };
  ScriptedAnswer empty_choices = answer(200, R"({"choices":[]})");
  // The target is a port where nothing listens. A client that followed the redirect would report a
  // network error instead of the 302 expected below.
  ScriptedAnswer redirect = answer(302, "");
  redirect.location = "https://127.0.0.1:1/elsewhere";
  ScriptedAnswer truncated = answer(200, std::string(chat_answer(kSuggestion).body));
  truncated.mode = ScriptedAnswer::Mode::Truncated;
  struct Case {
    ScriptedAnswer answer;
    std::string error;
  };
  // The message is looked up under `error` first. The top-level `message` counts only when there
  // is no `error`: with {"error":{"message":7},"message":"top level"} the number is not a text,
  // and the result is "erreur inconnue", not "top level". A byte that is not UTF-8 is replaced by
  // U+FFFD and the rest of the message is kept.
  const Case cases[] = {
      {answer(429, R"({"error":{"message":"slow down"}})"), kLoad},
      {answer(502, "<html>bad gateway</html>", "text/html"), kLate},
      {answer(503, ""), kLate},
      {answer(504, R"({"error":{"message":"late"}})"), kLate},
      {answer(500, R"({"error":{"message":"quota dépassé"}})"), "erreur api (500 Internal Server Error) : quota dépassé"},
      {answer(500, R"({"message":"top level"})"), "erreur api (500 Internal Server Error) : top level"},
      {answer(500, R"({"error":{"message":7},"message":"top level"})"),
       "erreur api (500 Internal Server Error) : erreur inconnue"},
      {answer(500, "<html>oops</html>", "text/html"), "erreur api (500 Internal Server Error) : erreur inconnue"},
      {answer(500, "{\"error\":{\"message\":\"caf\xE9\"}}"), "erreur api (500 Internal Server Error) : caf\uFFFD"},
      {answer(501, R"({"error":{"message":"no"}})"), "erreur api (501 Not Implemented) : no"},
      {answer(401, R"({"error":{"message":"jeton refusé"}})"), "erreur api (401 Unauthorized) : jeton refusé"},
      {answer(599, "{}"), "erreur api (599 <unknown status code>) : erreur inconnue"},
      {redirect, "erreur api (302 Found) : erreur inconnue"},
      {answer(200, "<html><body>portal</body></html>", "text/html"), "réponse api illisible"},
      {empty_choices, "réponse vide"},
      {answer(200, R"({"choices":[{"message":{"content":null}}]})"), "réponse vide"},
      {answer(200, R"({"choices":[{"message":{}}]})"), "réponse vide"},
      {answer(200, R"({"result":"ok"})"), "réponse vide"},
  };
  for (const auto& c : cases) {
    // Clears the previous case's request, so that the count of one below is about this case alone.
    service().reset();
    service().script(c.answer);
    Outcome o = dispatch("ai_analyze_material", name_args());
    EXPECT_EQ(o.error.value_or("<answered>"), c.error) << c.answer.status << " " << c.answer.body;
    EXPECT_EQ(service().requests().size(), 1u) << "redirects are not followed, nothing is retried";
  }

  // Kept out of the table because the end of this message comes from the network layer. Only the
  // beginning is compared: rfind with position 0 returns 0 exactly when the text starts with the
  // prefix.
  service().reset();
  service().script(truncated);
  Outcome o = dispatch("ai_analyze_material", name_args());
  EXPECT_EQ(o.error.value_or("<answered>").rfind("réseau indisponible : ", 0), 0u) << o.error.value_or("");
}

// A material answer whose `themes` holds arrays nested so that the answer has `levels` levels.
std::string deep(int levels) {
  // The object is the first level and the opening bracket of `themes` the second, so levels - 2
  // brackets are added and levels - 1 closed. deep(64) has 62 + 1 arrays in one object. `levels`
  // must be at least 2, or the count turns negative.
  return R"({"age_min_mois":1,"lieu":"I","justification":"J","themes":[)" + std::string(levels - 2, '[') + "\"x\"" +
         std::string(levels - 1, ']') + "}";
}

TEST_F(AiCommands, MaterialAnswersAreReadStrictly) {
  struct Case {
    std::string content;
    std::string result;  // the answer's JSON text, or the error's detail after "suggestion illisible : "
    bool ok;
  };
  // The four required fields without their braces, so that a case can put text around the object
  // or add more fields.
  const std::string base = R"("themes":["Langage"],"age_min_mois":12,"lieu":"Intérieur","justification":"J")";
  // A good answer is written out again with fixed keys in a fixed order: `nom` and `notes` become
  // null when absent, and unknown keys vanish, even one that holds a duplicate. A repeated known
  // field is refused. Values are checked for type and not for meaning: a theme outside the list
  // and an age of 72 pass, and so does 4294967295, the largest 32-bit number, but not one more.
  // The nesting limit lies between 64 and 65 levels.
  const Case cases[] = {
      {"Voici la fiche : {" + base + R"(,"notes":"N"} Bonne journée !)",
       R"({"themes":["Langage"],"age_min_mois":12,"lieu":"Intérieur","justification":"J","nom":null,"notes":"N"})", true},
      {"{" + base + R"(,"nom":"Balle","notes":null,"extra":{"x":1,"x":2}})",
       R"({"themes":["Langage"],"age_min_mois":12,"lieu":"Intérieur","justification":"J","nom":"Balle","notes":null})",
       true},
      {R"({"age_min_mois":72,"themes":["Fine motor"],"lieu":"Garden","justification":"J","age_max":3})",
       R"({"themes":["Fine motor"],"age_min_mois":72,"lieu":"Garden","justification":"J","nom":null,"notes":null})", true},
      {R"({"themes":[],"age_min_mois":4294967295,"lieu":"","justification":""})",
       R"({"themes":[],"age_min_mois":4294967295,"lieu":"","justification":"","nom":null,"notes":null})", true},
      {R"({"themes":["Langage"],"age_min_mois":12,"lieu":"Intérieur"})", "missing field `justification`", false},
      {"{" + base + R"(,"lieu":"Extérieur"})", "duplicate field `lieu`", false},
      {R"({"themes":["Langage"],"age_min_mois":12.5,"lieu":"I","justification":"J"})",
       "invalid type: floating point `12.5`, expected u32", false},
      {R"({"themes":["Langage"],"age_min_mois":-3,"lieu":"I","justification":"J"})",
       "invalid value: integer `-3`, expected u32", false},
      {R"({"themes":["Langage"],"age_min_mois":4294967296,"lieu":"I","justification":"J"})",
       "invalid value: integer `4294967296`, expected u32", false},
      {R"({"themes":["Langage"],"age_min_mois":"12","lieu":"I","justification":"J"})",
       "invalid type: string \"12\", expected u32", false},
      {R"({"themes":"Langage","age_min_mois":12,"lieu":"I","justification":"J"})",
       "invalid type: string \"Langage\", expected a sequence", false},
      {R"({"themes":["Langage"],"age_min_mois":12,"lieu":"I","justification":null})",
       "invalid type: null, expected a string", false},
      {"[1, 2]", "invalid type: sequence, expected struct MaterialSuggestion", false},
      // A deeply nested answer is refused while it is read (its reading costs grow with depth squared).
      {deep(64), "invalid type: sequence, expected a string", false},
      {deep(65), "recursion limit exceeded", false},
      {deep(20'000), "recursion limit exceeded", false},
  };
  // Each case needs its own scripted answer, since the answer is what varies here while the
  // request stays the same.
  for (const auto& c : cases) {
    service().reset();
    service().script(chat_answer(c.content));
    Outcome o = dispatch("ai_analyze_material", name_args());
    if (c.ok) {
      ASSERT_TRUE(o.value) << c.content << " → " << o.error.value_or("");
      // Compares the written text, so the order of the keys counts as well as their values.
      EXPECT_EQ(o.value->dump(), c.result);
    } else {
      EXPECT_EQ(o.error.value_or("<answered>"), "suggestion illisible : " + c.result) << c.content;
    }
  }
  // Parse failures carry the reader's own message after the prefix.
  for (const std::string content : {"{\"themes\":[]} {\"lieu\":\"x\"}", "no object here", "{\"themes\":["}) {
    // Three ways to fail: two objects, which are cut out as one piece from the first brace to the
    // last and so leave text after the first; no brace at all; and an object that stops in the
    // middle. The wording is left open: the prefix must be there and something must follow it.
    service().reset();
    service().script(chat_answer(content));
    Outcome o = dispatch("ai_analyze_material", name_args());
    const std::string error = o.error.value_or("<answered>");
    EXPECT_EQ(error.rfind("suggestion illisible : ", 0), 0u) << content << " → " << error;
    EXPECT_GT(error.size(), std::string("suggestion illisible : ").size());
  }
}

TEST_F(AiCommands, DayAnswersAreReadStrictly) {
  struct Case {
    std::string content;
    std::string result;
    bool ok;
  };
  // Entries come back in the order of the answer, with repeated ids kept. Ids are not compared
  // with the activities sent: the request holds ACT001, yet A, B and INCONNU are accepted. `titre`
  // is dropped and `id` is written before `consigne`, whatever their order in the answer.
  const Case cases[] = {
      {R"({"consignes":[]})", "[]", true},
      {R"(Bien sûr : {"consignes":[{"titre":"T","consigne":"Deux","id":"B"},{"id":"A","consigne":"Un"},)"
       R"({"id":"A","consigne":"Encore"},{"id":"INCONNU","consigne":"?"}]} Fin.)",
       R"([{"id":"B","consigne":"Deux"},{"id":"A","consigne":"Un"},{"id":"A","consigne":"Encore"},)"
       R"({"id":"INCONNU","consigne":"?"}])",
       true},
      {R"({"consignes":[{"id":"A"}]})", "missing field `consigne`", false},
      {R"({"consignes":[{"id":"A","consigne":null}]})", "invalid type: null, expected a string", false},
      {R"({"consignes":[{"id":"A","id":"B","consigne":"x"}]})", "duplicate field `id`", false},
      {R"({"consignes":{"id":"A"}})", "invalid type: map, expected a sequence", false},
      {R"({"consignes":["A"]})", "invalid type: string \"A\", expected struct PersonalizedConsigne", false},
      {R"({"resultat":[]})", "missing field `consignes`", false},
  };
  for (const auto& c : cases) {
    service().reset();
    service().script(chat_answer(c.content));
    // One activity is enough to make the command send a request; with none, the scripted answer
    // would never be read.
    Outcome o = dispatch("ai_personalize_day", day_args(one_activity(), json::array()));
    if (c.ok) {
      ASSERT_TRUE(o.value) << c.content << " → " << o.error.value_or("");
      EXPECT_EQ(o.value->dump(), c.result);
    } else {
      EXPECT_EQ(o.error.value_or("<answered>"), "suggestion illisible : " + c.result) << c.content;
    }
  }
}

TEST_F(AiCommands, AccessTest) {
  // `answer` left empty means that nothing is scripted and the fake judges the token itself.
  struct Case {
    std::string token;
    std::optional<ScriptedAnswer> answer;
    std::optional<std::string> error;  // nothing: answered null
  };
  ScriptedAnswer plain_401;
  plain_401.status = 401;
  // The blanks and the line break must come through in the error: plain text is quoted as it is,
  // not trimmed.
  plain_401.body = "  clé inconnue\n";
  plain_401.content_type = "text/plain";
  // With no body the error simply ends after the colon.
  ScriptedAnswer empty_401;
  empty_401.status = 401;
  ScriptedAnswer ok_200;
  ok_200.body = std::string(ai::HttpClient::kMaxBody + 1, 'x');  // not read: no size limit applies
  // A proxy's error page: the toast gets its first 200 characters of text, no markup.
  ScriptedAnswer page_403;
  page_403.status = 403;
  page_403.content_type = "text/html";
  // 60,000 paragraphs of 19 bytes each make a page of over a million bytes, of which 200
  // characters may reach the message.
  std::string filler;
  for (int i = 0; i < 60'000; ++i) filler += "<p class=\"x\">é</p>";
  page_403.body = "<html><head><title>Accès refusé</title></head><body>" + filler + "</body></html>";
  ScriptedAnswer long_401 = plain_401;
  // The é is the 200th character and the z the 201st, so the z is cut and an ellipsis takes its
  // place. The limit counts characters: é takes two bytes, and a cut at 200 bytes would leave half
  // of it.
  long_401.body = std::string(199, 'a') + "éz";
  const Case cases[] = {
      {kToken, std::nullopt, std::nullopt},
      {kToken, ok_200, std::nullopt},
      {kToken, plain_401, "erreur ia (401 Unauthorized) :   clé inconnue\n"},
      {kToken, empty_401, "erreur ia (401 Unauthorized) : "},
      {kToken, page_403, "erreur ia (403 Forbidden) : Accès refusé" + [] {
         std::string e;
         // "Accès refusé" has 12 characters, and 188 more make 200. The title runs straight into
         // the first paragraph because tags are removed without putting a space in their place.
         for (int i = 0; i < 188; ++i) e += "é";
         return e + "…";
       }()},
      {kToken, long_401, "erreur ia (401 Unauthorized) : " + std::string(199, 'a') + "é…"},
      {"", std::nullopt, "erreur ia (401 Unauthorized) : jeton d'accès invalide"},
  };
  for (const auto& c : cases) {
    service().reset();
    if (c.answer) service().script(*c.answer);
    Outcome o = dispatch("ai_test_key", {{"token", c.token}});
    if (c.error) {
      EXPECT_EQ(o.error.value_or("<answered>"), *c.error);
    } else {
      ASSERT_TRUE(o.value) << o.error.value_or("");
      // Success carries no data: the answer is a JSON null, and `value` is set all the same.
      EXPECT_TRUE(o.value->is_null());
    }
    const auto requests = service().requests();
    // Holds for each case, the empty token included: that refusal comes from the service and not
    // from a check made before sending.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].body, "");
  }
}

TEST_F(AiCommands, AnEmptyTokenIsStillSentAsAnEmptyHeader) {
  // Records the request head as raw text, which shows whether the header line is really there with
  // nothing after its colon.
  fakes::RawRequestCapture capture;
  use_ai_service({capture.url(), capture.ca_pem()});
  Outcome o = dispatch("ai_test_key", {{"token", ""}});
  EXPECT_TRUE(o.value && o.value->is_null()) << o.error.value_or("");
  const std::string head = capture.head();
  EXPECT_EQ(head.rfind("GET /api/ai HTTP/1.1\r\n", 0), 0u) << head;
  // The line break added to the head lets the search match even if the header is its last line.
  // The break in front ties the name to the start of a line, and the one behind proves that the
  // value is empty, without even a space.
  EXPECT_NE((head + "\r\n").find("\r\nx-mrbu-token:\r\n"), std::string::npos) << head;
}

TEST_F(AiCommands, TwoCallsRunSideBySide) {
  // Each answer waits until both requests are in the stand-in, or 10 s: calls made one after the
  // other would meet only after that, and the count below would tell it.
  for (int i = 0; i < 2; ++i) {
    ScriptedAnswer a = chat_answer(kSuggestion);
    a.delay = std::chrono::seconds(10);
    a.release_at_in_flight = 2;
    service().script(a);
  }
  // `dispatch` is no use here, as it waits for one answer before it returns. Both calls are handed
  // to the same Invoker before the main loop is turned.
  Invoker invoker(*commands());
  int answered = 0;
  std::vector<std::string> errors;
  for (int i = 0; i < 2; ++i) {
    Call call;
    call.name = "ai_analyze_material";
    call.args = name_args(i == 0 ? "balle" : "cubes");
    call.reply = ReplyOnce([&](ojson) { ++answered; },
                        [&](std::string e) { errors.push_back(e), ++answered; });
    invoker.dispatch(std::move(call));
  }
  // Calls made one after the other would need about 20 s, twice the 10 s delay. A limit of 60 s
  // lets such a run finish, so that the count of requests in flight reports it and not a timeout.
  const gint64 deadline = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (answered < 2 && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(answered, 2);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(service().max_in_flight(), 2) << "the second call waited for the first";
}

TEST_F(AiCommands, UnreachableOrUntrustedServiceIsANetworkError) {
  // An authority the client does not trust: certificate checks stay on.
  use_ai_service({service().url(), ""});
  Outcome untrusted = dispatch("ai_test_key", {{"token", kToken}});
  EXPECT_EQ(untrusted.error.value_or("").rfind("réseau indisponible : ", 0), 0u) << untrusted.error.value_or("");
  // The word separates a refused certificate from other network errors, which share the same
  // prefix.
  EXPECT_NE(untrusted.error.value_or("").find("certificate"), std::string::npos) << untrusted.error.value_or("");

  // Nothing listens on port 1.
  use_ai_service({"https://127.0.0.1:1/api/ai", service().ca_pem()});
  Outcome refused = dispatch("ai_analyze_material", name_args());
  EXPECT_EQ(refused.error.value_or("").rfind("réseau indisponible : ", 0), 0u) << refused.error.value_or("");
  // Neither call reached the fake as a request: the first ended during the TLS handshake and the
  // second went to another port.
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(AiCommands, ConnectionsAreReused) {
  // Each `dispatch` creates its own Invoker but uses the registry made in SetUp, so a connection
  // has to outlive the Invoker that first used it.
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(dispatch("ai_test_key", {{"token", kToken}}).error);
  const auto requests = service().requests();
  ASSERT_EQ(requests.size(), 3u);
  // The client's own port tells connections apart: a new one would come from another port.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
  EXPECT_EQ(requests[1].remote_port, requests[2].remote_port);
}

TEST_F(AiCommands, ClientBoundsTimeAndAnswerSize) {
  // A limit of 300 ms makes the hanging answer fail quickly. The client is used directly here,
  // because the commands would turn the exception into an error text.
  ai::HttpClient client(ai::HttpClient::Settings{std::chrono::milliseconds(300), true});
  const ai::HttpRequest request{"GET", service().url(), {{"x-mrbu-token", kToken}}, std::nullopt, false,
                                service().ca_pem()};
  ScriptedAnswer hang;
  hang.mode = ScriptedAnswer::Mode::Hang;
  service().script(hang);
  EXPECT_THROW(client.send(request), ai::NetworkError);

  ScriptedAnswer huge;
  huge.status = 500;
  // One byte more than the client accepts.
  huge.body = std::string(ai::HttpClient::kMaxBody + 1, 'x');
  service().script(huge);
  // A second client with a generous limit, so that the size and not the time is what stops the
  // reading.
  ai::HttpClient patient(ai::HttpClient::Settings{std::chrono::seconds(20), true});
  const ai::HttpAnswer answer = patient.send(request);
  // An oversized body does not throw as a timeout does: the status is still delivered and
  // `body_error` tells that the body could not be had.
  EXPECT_EQ(answer.status, 500);
  EXPECT_TRUE(answer.body_error);
}

TEST(AiText, LanguageNames) {
  // Only the part before a hyphen counts, and it must match exactly in lower case. Everything else
  // falls back to French, be it an empty text, capitals, an underscore, a leading space or a
  // language that is not offered.
  const std::pair<const char*, const char*> cases[] = {
      {"en", "anglais (English)"}, {"en-GB", "anglais (English)"}, {"es", "espagnol (Español)"},
      {"de-DE", "allemand (Deutsch)"}, {"fr", "français"},         {"fr-FR", "français"},
      {"", "français"},            {"EN", "français"},             {"en_GB", "français"},
      {" en", "français"},         {"it", "français"},
  };
  for (const auto& [lang, name] : cases) EXPECT_EQ(ai::language_name(lang), name) << lang;
}

TEST(AiText, ExtractJsonObject) {
  // The cut runs from the first opening brace to the last closing one. Without such a pair the
  // text comes back unchanged, as in "} puis {", where the closing brace comes first. "{} et {}"
  // also stays whole, since its outer braces are its ends; rejecting it is left to the JSON
  // reader.
  const std::pair<const char*, const char*> cases[] = {
      {"avant {\"a\":{\"b\":1}} après", "{\"a\":{\"b\":1}}"},
      {"{\"a\":1", "{\"a\":1"},
      {"} puis {", "} puis {"},
      {"rien", "rien"},
      {"{} et {}", "{} et {}"},
  };
  for (const auto& [text, cut] : cases) EXPECT_EQ(ai::extract_json_object(text), cut) << text;
}

TEST(AiText, LossyUtf8) {
  // Bytes that begin a valid sequence and then break off count as one error, so E2 82 before z
  // gives one replacement. A byte that cannot continue what came before starts anew: ED allows no
  // A0 after it, so ED, A0 and 80 are replaced one by one.
  const std::pair<std::string, std::string> cases[] = {
      {"café", "café"},
      {"caf\xE9", "caf\uFFFD"},
      {"\xF0\x9F\x98", "\uFFFD"},          // a cut four-byte sequence is one replacement
      {"\xC0\xAF", "\uFFFD\uFFFD"},        // overlong forms are refused byte by byte
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogates are not UTF-8
      {"a\xE2\x82z", "a\uFFFDz"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ai::utf8_lossy(in), out);
}

}  // namespace
}  // namespace mb
