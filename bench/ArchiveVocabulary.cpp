/*
 * Holds the words and phrases from which the generated messages are put together and hands them
 * out as read-only spans. The tables are constants with static storage, so the spans and the views
 * in them stay valid for the whole run. ArchiveGenerator converts the message text to code page
 * 932 and then draws entries by index, so reordering, adding or removing entries changes the
 * archive produced for a given seed. Lists used as templates mark the place of the inserted word
 * with "{}".
 */
#include "ArchiveVocabulary.h"

namespace hmr::bench {
namespace {

using namespace std::string_view_literals;

// Topics are put into the slot of titles and sentences, so they should read as noun phrases: "夏休み"
// in "{}の話" gives "夏休みの話". A topic list must not be empty, since one entry is drawn for each new
// thread. In code page 932 the second byte of "ポ", as in "ポケベル", is 0x7C, the code of "|", so a
// bytewise scan for pipes meets it inside a character.
constexpr std::string_view FreeTopics[] = {
    "最近のできごと"sv, "週末の予定"sv, "この掲示板"sv, "今日の天気"sv, "夏休み"sv, "バイト"sv,
    "ペット"sv,         "ダイエット"sv, "引っ越し"sv,   "年末年始"sv,   "宝くじ"sv, "携帯電話"sv,
    "ｉモード"sv,       "ポケベル"sv,   "自己紹介"sv,   "占い"sv,       "花粉症"sv};
// Serves two categories, "chat" and "雑談", so an edit here changes both. "オフ会" and "ｵﾌ会" are the
// same word in full-width and half-width kana and differ in their bytes.
constexpr std::string_view ChatTopics[] = {
    "雑談"sv,         "深夜のおしゃべり"sv, "眠れない夜"sv, "チャット"sv, "オフ会"sv,  "常連さん"sv,
    "はじめての人"sv, "夜更かし"sv,         "ｵﾌ会"sv,       "カラオケ"sv, "恋愛相談"sv};
// Half-width kana take one byte in code page 932 and carry their voicing mark as a separate
// character: "ﾏｻﾞｰﾎﾞｰﾄﾞ" is nine characters and nine bytes, where "マザーボード" is six characters and
// twelve bytes. Several topics contain "Windows", which makes that word more frequent in this
// category than WindowsSentences alone would.
constexpr std::string_view PcTopics[] = {
    "Windows98"sv,    "Windows Me"sv,     "WindowsXP"sv,    "メモリ増設"sv, "ハードディスク"sv,
    "ﾏｻﾞｰﾎﾞｰﾄﾞ"sv,    "ＣＰＵ"sv,         "Pentium III"sv,  "Athlon"sv,     "モデム"sv,
    "ＩＥ５"sv,       "ドライバ"sv,       "ＬＡＮボード"sv, "ADSL"sv,       "ＩＳＤＮ"sv,
    "テレホーダイ"sv, "自作ＰＣ"sv,       "フロッピー"sv,   "ＣＤ－Ｒ"sv,   "ウイルス"sv,
    "Linux"sv,        "ノートパソコン"sv, "ﾌﾘｰｽﾞ"sv};
// The "ソ" in "新作ソフト" has 0x5C, the code of the backslash, as its second byte in code page 932, so
// code that handles the bytes one by one must not take it for an escape.
constexpr std::string_view GameTopics[] = {
    "ドラクエ"sv,     "ＦＦ９"sv,       "プレステ２"sv, "ドリームキャスト"sv,
    "ゲームボーイ"sv, "対戦格闘"sv,     "攻略本"sv,     "ラスボス"sv,
    "隠しキャラ"sv,   "ＲＰＧ"sv,       "ｼｭｰﾃｨﾝｸﾞ"sv,   "ネットゲーム"sv,
    "裏技"sv,         "セーブデータ"sv, "ゲーセン"sv,   "新作ソフト"sv};
constexpr std::string_view AnimeTopics[] = {
    "今期のアニメ"sv, "劇場版"sv,       "声優さん"sv, "原作のマンガ"sv, "最終回"sv,
    "ＯＰテーマ"sv,   "セル画"sv,       "同人誌"sv,   "コミケ"sv,       "ビデオ録画"sv,
    "再放送"sv,       "キャラクター"sv, "ﾌｨｷﾞｭｱ"sv,   "アニメ雑誌"sv};
// "カラオケの十八番" contains "カラオケ", itself a chat topic, so a search for the shorter word can match in
// both categories.
constexpr std::string_view MusicTopics[] = {
    "新しいアルバム"sv,   "ライブ"sv,       "ギター"sv,      "バンド"sv, "ＭＤ"sv, "ＭＰ３"sv,
    "カラオケの十八番"sv, "ＣＤシングル"sv, "ピアノ"sv,      "作曲"sv,   "ﾁｹｯﾄ"sv, "洋楽"sv,
    "クラシック"sv,       "ＭＩＤＩ"sv,     "ファンクラブ"sv};
constexpr std::string_view SportsTopics[] = {
    "プロ野球"sv, "サッカー"sv,       "Ｊリーグ"sv,     "日本代表"sv, "マラソン"sv,
    "甲子園"sv,   "ワールドカップ"sv, "オリンピック"sv, "テニス"sv,   "ゴルフ"sv,
    "ｽﾉｰﾎﾞｰﾄﾞ"sv, "相撲"sv,           "Ｆ１"sv,         "巨人戦"sv,   "阪神"sv};
// Serves both "news" and "ﾆｭｰｽ". The two categories still get different messages, because each
// writer is seeded with its category number.
constexpr std::string_view NewsTopics[] = {
    "今日のニュース"sv, "選挙"sv,         "２０００年問題"sv, "景気"sv,    "株価"sv,
    "新聞記事"sv,       "地震"sv,         "台風"sv,           "消費税"sv,  "ＩＴ革命"sv,
    "新紙幣"sv,         "ＷＨＯの発表"sv, "交通事故"sv,       "天気予報"sv};
// "ﾗｰﾒﾝ屋" mixes widths within one word: four single-byte kana and one double-byte kanji, six bytes
// for five characters. Byte offsets and character positions therefore drift apart.
constexpr std::string_view FoodTopics[] = {"ラーメン"sv,           "カレー"sv,   "お弁当"sv,
                                           "手作りケーキ"sv,       "回転寿司"sv, "焼肉"sv,
                                           "コンビニのおにぎり"sv, "お酒"sv,     "ﾗｰﾒﾝ屋"sv,
                                           "讃岐うどん"sv,         "たこ焼き"sv, "お好み焼き"sv,
                                           "ファミレス"sv,         "レシピ"sv,   "パン屋さん"sv};
// Belongs to the tenth category, the last one written with the default options.
constexpr std::string_view TravelTopics[] = {
    "北海道旅行"sv, "沖縄"sv,       "京都のお寺"sv, "温泉"sv,   "青春１８きっぷ"sv,
    "海外旅行"sv,   "ハワイ"sv,     "夜行バス"sv,   "新幹線"sv, "民宿"sv,
    "ﾂｱｰ"sv,        "パスポート"sv, "空港"sv,       "お土産"sv, "キャンプ場"sv};
// From this list on, topics appear only when more than ten categories are requested.
constexpr std::string_view CarTopics[] = {"新車"sv,     "中古車"sv,  "軽自動車"sv,   "ドライブ"sv,
                                          "車検"sv,     "バイク"sv,  "ガソリン代"sv, "カーナビ"sv,
                                          "高速道路"sv, "ﾀｲﾔ交換"sv, "免許"sv};
constexpr std::string_view BookTopics[] = {"推理小説"sv,   "文庫本"sv, "図書館"sv, "ベストセラー"sv,
                                           "マンガ喫茶"sv, "古本屋"sv, "作家"sv,   "ＳＦ"sv,
                                           "詩集"sv,       "新刊"sv,   "ﾗｲﾄﾉﾍﾞﾙ"sv};
// Ten topics and twenty thread titles allow 200 combinations, so a large archive repeats its
// titles in this category.
constexpr std::string_view MovieTopics[] = {
    "ハリウッド映画"sv, "邦画"sv,           "レンタルビデオ"sv, "ＤＶＤ"sv,   "映画館"sv,
    "試写会"sv,         "字幕と吹き替え"sv, "続編"sv,           "ｱｶﾃﾞﾐｰ賞"sv, "ホラー映画"sv};
// "レポート" is another entry whose "ポ" ends in the byte of "|".
constexpr std::string_view StudyTopics[] = {
    "受験勉強"sv, "センター試験"sv, "英会話"sv, "ＴＯＥＩＣ"sv, "資格試験"sv, "数学"sv,
    "レポート"sv, "卒論"sv,         "予備校"sv, "漢字検定"sv,   "ﾃｽﾄ勉強"sv};
// Its category name, "相談", is not ASCII, so the files made from it have non-ASCII names as well.
constexpr std::string_view TalkTopics[] = {"職場の人間関係"sv, "進路"sv, "家族"sv, "友達"sv,
                                           "お金"sv,           "将来"sv, "失恋"sv, "転職"sv,
                                           "ご近所"sv,         "健康"sv};
constexpr std::string_view HobbyTopics[] = {
    "写真"sv,     "釣り"sv,     "プラモデル"sv, "ガーデニング"sv, "手芸"sv, "切手集め"sv,
    "天体観測"sv, "鉄道模型"sv, "ﾃﾞｼﾞｶﾒ"sv,     "将棋"sv,         "囲碁"sv};

// The first ten are the default set; the rest come in with --categories.
constexpr Category Categories[] = {
    {"free"sv, FreeTopics},     {"chat"sv, ChatTopics},   {"pc"sv, PcTopics},
    {"game"sv, GameTopics},     {"anime"sv, AnimeTopics}, {"music"sv, MusicTopics},
    {"sports"sv, SportsTopics}, {"news"sv, NewsTopics},   {"food"sv, FoodTopics},
    {"travel"sv, TravelTopics}, {"car"sv, CarTopics},     {"book"sv, BookTopics},
    {"movie"sv, MovieTopics},   {"study"sv, StudyTopics}, {"相談"sv, TalkTopics},
    {"趣味"sv, HobbyTopics},    {"雑談"sv, ChatTopics},   {"ﾆｭｰｽ"sv, NewsTopics}};

// Every entry needs a "{}", or encodeTemplates throws while the vocabulary is being encoded,
// before any file is written. The slot may stand at the start, at the end or alone; the bare "{}"
// gives a title that is just the topic. Only the first slot in an entry is filled.
constexpr std::string_view ThreadTitles[] = {"{}について"sv,
                                             "{}の話"sv,
                                             "【質問】{}"sv,
                                             "{}どうよ？"sv,
                                             "{}情報求む！"sv,
                                             "{}好きな人～"sv,
                                             "{}のこと教えて"sv,
                                             "{}"sv,
                                             "{}、どう思う？"sv,
                                             "{}で困ってます"sv,
                                             "祝！{}"sv,
                                             "★{}★"sv,
                                             "{}について質問です"sv,
                                             "{}ってどう？"sv,
                                             "初心者です（{}）"sv,
                                             "【雑談】{}"sv,
                                             "{}ネタ"sv,
                                             "{}のおすすめ"sv,
                                             "{}part2"sv,
                                             "ｷﾀ━{}━!!"sv};
// Complete titles without a slot, written straight after "Re: ". A "{}" here would be copied into
// the message as it stands.
constexpr std::string_view ReplyTitles[] = {
    "ありがとうございます"sv, "同感です"sv, "横レス失礼"sv,   "それは違うかも"sv,
    "なるほど～"sv,           "私もです"sv, "補足です"sv,     "解決しました！"sv,
    "ちょっと質問"sv,         "(^^;"sv,     "遅レスですが"sv, "ｗｗｗ"sv};
// Used at the start of the first body line. A sentence may follow with nothing in between, so each
// greeting brings its own ending, and each must also be able to stand alone when no sentence
// follows.
constexpr std::string_view Greetings[] = {"こんにちは。"sv,
                                          "はじめまして。"sv,
                                          "こんばんは～"sv,
                                          "どうも、"sv,
                                          "お久しぶりです。"sv,
                                          "ﾄﾞｰﾓ。"sv,
                                          "おはようございます。"sv,
                                          "皆さんこんにちは！"sv,
                                          "初カキコです。"sv,
                                          "ども～"sv,
                                          "毎度です。"sv,
                                          "夜分遅くにすみません。"sv,
                                          "ＲＯＭってましたが初めて書き込みます。"sv};
// Split at the slot like the thread titles and subject to the same check. Circled digits such as
// "①" are not in JIS X 0208 but are among the extensions of code page 932, so an encoder for plain
// Shift_JIS would not do.
constexpr std::string_view TopicSentences[] = {"{}について質問があります。"sv,
                                               "{}ってどうなんでしょうか？"sv,
                                               "最近{}にハマってます（笑）"sv,
                                               "昨日{}を買いました！"sv,
                                               "{}の話題で盛り上がりましょう。"sv,
                                               "{}がよく分からないんですが…"sv,
                                               "週末は{}の予定です。"sv,
                                               "{}なら詳しい人がいるはずですよ。"sv,
                                               "{}のことなら任せてください。"sv,
                                               "やっぱり{}は最高ですね♪"sv,
                                               "{}で検索したらここに来ました。"sv,
                                               "{}、私も気になってました。"sv,
                                               "{}の件ですが、①と②どちらがいいと思いますか？"sv,
                                               "友達に{}をすすめられました。"sv,
                                               "{}は値段が￥１２，８００でした。"sv,
                                               "{}ｷﾀ━━━(ﾟ∀ﾟ)━━━!!"sv,
                                               "{}って難しいですよね～"sv,
                                               "去年から{}を始めました。"sv,
                                               "{}の雑誌に載ってました。"sv,
                                               "どなたか{}に詳しい方いませんか？"sv};
// General sentences shared by all categories, for replies and first messages alike, so they should
// not depend on a topic or on an earlier message. "㈱" and "Ⅲ" need the code page 932 extensions
// too.
constexpr std::string_view Sentences[] = {"そうですね、私もそう思います。"sv,
                                          "よろしくお願いします。"sv,
                                          "また来ますね～"sv,
                                          "それは知りませんでした。"sv,
                                          "詳しい方いらっしゃいましたら教えてください。"sv,
                                          "㈱○○のホームページに書いてありました。"sv,
                                          "仕事が忙しくてなかなか来られません。"sv,
                                          "今日は朝から雨でした。"sv,
                                          "明日は早起きしないといけないので、もう寝ます。"sv,
                                          "ちなみに私は大阪在住です。"sv,
                                          "説明書を読んでもさっぱり分かりません。"sv,
                                          "ﾏｼﾞﾃﾞ？ ｼﾗﾅｶｯﾀ…"sv,
                                          "ｶﾞｲｼｭﾂだったらｽﾏｿ"sv,
                                          "とりあえず様子を見てみます。"sv,
                                          "３月１５日の午後７時からです。"sv,
                                          "場所は駅前の喫茶店「ひまわり」です。"sv,
                                          "※詳細は後ほど書き込みます。"sv,
                                          "うちの猫もそんな感じです（＾＾）"sv,
                                          "電話代が大変なことになってます。"sv,
                                          "テレホタイムは混みますね。"sv,
                                          "雨の日は家でのんびりしてます。"sv,
                                          "本当に楽しかったです！！"sv,
                                          "やっと春らしくなってきましたね。"sv,
                                          "ｱﾘｶﾞﾄｳｺﾞｻﾞｲﾏｽ！"sv,
                                          "ＡＢＣ順に並べてみました。"sv,
                                          "第Ⅲ部まで読み終わりました。"sv,
                                          "ﾁｮｯﾄ遅れますが参加します。"sv,
                                          "ここの常連さんは親切ですね。"sv,
                                          "結局、元に戻しました。"sv,
                                          "もう少し調べてみます。"sv,
                                          "誰か一緒に行きませんか？"sv,
                                          "値段のわりに良かったです。"sv,
                                          "次回も楽しみにしています。"sv,
                                          "気のせいかもしれませんが…"sv,
                                          "それにしても暑いですね。"sv,
                                          "風邪をひいてしまいました（泣）"sv,
                                          "〒５３０－０００１まで送ってください。"sv,
                                          "℃の記号が文字化けします。"sv,
                                          "やっぱり一番はこれですね。"sv,
                                          "キャー！　すごい！"sv};
// Drawn only for replies, so these may refer to something said before. A quoted first line does
// not use them. The "＞＞" in one entry is the same character that marks a quoted line, but here it
// can appear in the middle of a line.
constexpr std::string_view ReplySentences[] = {"レスありがとうございます。"sv,
                                               "私も同じ症状で困ってます。"sv,
                                               "それなら設定を見直すといいですよ。"sv,
                                               "横から失礼します。"sv,
                                               "参考になりました！"sv,
                                               "その気持ち、よく分かります。"sv,
                                               "ためしにやってみたらうまくいきました。"sv,
                                               "前にも同じ話題がありましたよ。"sv,
                                               "＞＞１さん　そうですよね～"sv,
                                               "過去ログも見てみてください。"sv,
                                               "違ってたらごめんなさい。"sv,
                                               "解決してよかったですね！"sv};
// One of these follows every sentence, after its own punctuation and without a space. Repeating an
// entry raises its share of the draws, so the repeats are weights and not leftovers.
constexpr std::string_view Tails[] = {""sv,       ""sv,     ""sv,        ""sv,       ""sv,
                                      ""sv,       "(^^;"sv, "(^_^)v"sv,  "（笑）"sv, "ｗ"sv,
                                      "♪"sv,      "！！"sv, "…"sv,       "★"sv,      "(´・ω・｀)"sv,
                                      "(;´Д`)"sv, "ﾜﾗﾀ"sv,  "m(_ _)m"sv, "(T_T)"sv,  "～"sv};
// Whole body lines in ASCII, whose bytes code page 932 leaves as they are. The doubled backslashes
// are C++ escapes for single ones. No entry may equal the generator's "===--+" separator line,
// which marks the end of a message block.
constexpr std::string_view AsciiLines[] = {"http://www.geocities.co.jp/Playtown/1234/"sv,
                                           "P3-800MHz / 256MB / 40GB / Win98SE"sv,
                                           "Windows98SE + IE5.5 + OE5"sv,
                                           "orz"sv,
                                           "(^o^)/~~"sv,
                                           "ftp://ftp.vector.co.jp/pack/win95/"sv,
                                           "C:\\WINDOWS\\SYSTEM\\VMM32.VXD"sv,
                                           "Error 0x0000001E"sv,
                                           "------------------------------"sv,
                                           "P.S. See you!"sv,
                                           "10/28 19:00- OK?"sv,
                                           "> yes"sv,
                                           "> no"sv,
                                           "1. 2. 3. Dah!"sv};
// Takes the whole last body line in about 40 percent of the messages; the others end with an
// ordinary line. Lines with common words may still come after it.
constexpr std::string_view Closings[] = {
    "では。"sv,   "以上です。"sv, "失礼しました。"sv,   "ではでは～"sv, "ﾉｼ"sv,
    "またね！"sv, "よろしく～"sv, "おやすみなさい。"sv, "それでは。"sv, "―― おしまい ――"sv};
// Dealt out in rotation, not drawn, so each of the 40 names goes to 240 / 40 = 6 posters. A count
// that does not divide 240 would give the first names one poster more. The list must not be empty,
// because its size is used as a divisor.
constexpr std::string_view Names[] = {
    "たろう"sv, "ハナコ"sv,   "ｹﾝｼﾞ"sv,   "ぽち"sv,      "名無しさん"sv, "通りすがり"sv,
    "管理人"sv, "Mike"sv,     "ken-1"sv,  "みか☆"sv,     "ＴＡＫＥ"sv,   "ゆうこ"sv,
    "さくら"sv, "じろう"sv,   "まさ"sv,   "まこと"sv,    "あきら"sv,     "ヒロ"sv,
    "ゆき"sv,   "なおき"sv,   "ぴよ"sv,   "くま"sv,      "ねこ"sv,       "どらちゃん"sv,
    "風来坊"sv, "ｼﾝｼﾞ"sv,     "Ｊｕｎ"sv, "yossy"sv,     "まりも"sv,     "山田"sv,
    "鈴木"sv,   "佐藤"sv,     "高橋"sv,   "田中一郎"sv,  "ともちん"sv,   "ﾘｮｳ"sv,
    "はるか"sv, "だいすけ"sv, "ｻﾄｼ"sv,    "みっちゃん"sv};
// Joined to a name without a space. "＠" and "@" are different characters, two bytes and one byte
// long, so suffixes that look alike do not compare equal.
constexpr std::string_view NameSuffixes[] = {
    ""sv,     ""sv,        ""sv,       ""sv,  ""sv,  ""sv,        "＠大阪"sv,   "（学生）"sv,
    "２号"sv, "@初心者"sv, "＠東京"sv, "♂"sv, "♀"sv, "(ROM専)"sv, "＠管理人"sv, "改"sv};
// Must stay ASCII: makePosters copies these without the encoder, so other characters would reach
// the file in the encoding of the source text. The same name goes into a poster's mail and home
// page, for example "taro" with the number 17 as "taro17".
constexpr std::string_view MailNames[] = {
    "taro"sv, "hanako"sv, "kenji"sv, "pochi"sv, "mike"sv,   "ken1"sv,  "mika"sv, "take"sv,
    "yuko"sv, "sakura"sv, "jiro"sv,  "masa"sv,  "makoto"sv, "akira"sv, "hiro"sv, "yuki"sv};
// Each entry brings its own "@", since it is appended directly to the user name. ASCII only, for
// the same reason as the mail names.
constexpr std::string_view MailDomains[] = {
    "@xxx.ne.jp"sv, "@hotmail.com"sv,   "@mail.goo.ne.jp"sv, "@geocities.co.jp"sv,
    "@nifty.com"sv, "@biglobe.ne.jp"sv, "@docomo.ne.jp"sv,   "@yahoo.co.jp"sv};
// Each entry needs one "{}" for the user name; unlike the title templates, these do not pass
// through encodeTemplates and its check. They also have to be ASCII.
constexpr std::string_view HomePages[] = {
    "http://www.geocities.co.jp/HeartLand/{}/"sv, "http://www2.xxx.ne.jp/~{}/"sv,
    "http://member.nifty.ne.jp/{}/"sv, "http://www.tcup.com/{}/"sv,
    "http://homepage1.nifty.com/{}/index.htm"sv};

// Every entry contains "携帯電話", which is what makes the phrase common: with a chance of 100 in
// 1000, about 1000 of 10000 messages get one of these lines. A new entry has to contain the word
// too.
constexpr std::string_view PhoneSentences[] = {
    "携帯電話から書き込んでいます。"sv, "携帯電話の電池がすぐ切れます。"sv,
    "新しい携帯電話に機種変しました！"sv, "携帯電話で写真を撮りました。"sv};
// Every entry contains "Windows" in half-width letters with the same capital, so that one exact
// phrase finds them all.
constexpr std::string_view WindowsSentences[] = {
    "Windowsを再インストールしました。"sv, "うちのWindowsは調子が悪いです…"sv,
    "Windows Updateが終わりません。"sv, "Windowsの設定を見直してみてください。"sv};
// Every entry contains "時間", a common word of just two characters and therefore shorter than a
// trigram.
constexpr std::string_view TimeSentences[] = {
    "時間があるときに試してみます。"sv, "待ち合わせの時間に遅れそうです。"sv,
    "もう少し時間をください。"sv, "時間が経つのは早いですね。"sv};
// One list for each common word. A further list adds a draw to every message and so changes all
// later text of a category.
constexpr std::span<const std::string_view> CommonWordSentences[] = {
    PhoneSentences, WindowsSentences, TimeSentences};

} // namespace

// The inner spans refer to the three arrays and the outer one to CommonWordSentences. All of them
// are static, so nothing returned here dangles.
std::span<const std::span<const std::string_view>> ArchiveVocabulary::commonWordSentences()
{
    return CommonWordSentences;
}

// The position in this list is the category's number: it selects the topics, feeds the random seed
// and sets the share, with earlier entries getting more messages. Names become the start of file
// names, so they must be unique, or one category would overwrite the files of another.
std::span<const Category> ArchiveVocabulary::categories()
{
    return Categories;
}
std::span<const std::string_view> ArchiveVocabulary::threadTitles()
{
    return ThreadTitles;
}
std::span<const std::string_view> ArchiveVocabulary::replyTitles()
{
    return ReplyTitles;
}
std::span<const std::string_view> ArchiveVocabulary::greetings()
{
    return Greetings;
}
std::span<const std::string_view> ArchiveVocabulary::topicSentences()
{
    return TopicSentences;
}
std::span<const std::string_view> ArchiveVocabulary::sentences()
{
    return Sentences;
}
std::span<const std::string_view> ArchiveVocabulary::replySentences()
{
    return ReplySentences;
}
std::span<const std::string_view> ArchiveVocabulary::tails()
{
    return Tails;
}
std::span<const std::string_view> ArchiveVocabulary::asciiLines()
{
    return AsciiLines;
}
std::span<const std::string_view> ArchiveVocabulary::closings()
{
    return Closings;
}
std::span<const std::string_view> ArchiveVocabulary::names()
{
    return Names;
}
std::span<const std::string_view> ArchiveVocabulary::nameSuffixes()
{
    return NameSuffixes;
}
std::span<const std::string_view> ArchiveVocabulary::mailNames()
{
    return MailNames;
}
std::span<const std::string_view> ArchiveVocabulary::mailDomains()
{
    return MailDomains;
}
std::span<const std::string_view> ArchiveVocabulary::homePages()
{
    return HomePages;
}

} // namespace hmr::bench
