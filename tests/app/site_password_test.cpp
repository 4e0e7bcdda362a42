/*
 * Tests the site password held in a per-machine ini file through RegistryStore: SitePassword
 * stores a salted hash, compares without case, and after too many wrong tries answers Wait until a
 * delay passes. The fixture gives SitePassword a clock that returns now_, so tests move time
 * forward by assignment instead of sleeping. SecurityWindowsTest builds the login and
 * change-password dialogs on the same SitePassword through a SecurityEnvironment whose message and
 * unlocked callbacks are recorded in messages_ and unlocked_. The options test wires these windows
 * into OptionsDialog's callbacks and checks which one Enable opens and what unlocking enables.
 */
#include "app/change_password_dialog.h"
#include "app/login_dialog.h"
#include "app/options_dialog.h"
#include "app/site_password.h"
#include "core/ini_file.h"
#include "qt_test_app.h"
#include "screenshots.h"
#include "store/audit_trail_store.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace fw::app;
using Check = SitePassword::Check;
using Clock = std::chrono::steady_clock;

class SitePasswordTest : public ::testing::Test {
protected:
    void SetUp() override { fw::test::qtApp(); }

    // The value as it is in the per-machine file.
    std::string storedValue() const {
        // Reads the file afresh rather than through store_, so it shows what was written to disk;
        // a missing key reads as empty, like a blank one.
        const fw::IniFile file(tmp_.file("registry.ini"));
        return file.value(store_.defaultSection(), "LockDown").value_or("");
    }
    void storeInTheClear(const std::string& value) {
        // Writes straight through the store, past SitePassword, to lay down a value the way an
        // older version left it.
        ASSERT_TRUE(store_.writeString("LockDown", value));
    }

    // Members are built in declaration order, so the folder exists before store_ names its file,
    // and now_ is set before password_, whose clock reads it through this.
    fw::test::TempDir tmp_;
    fw::RegistryStore store_{tmp_.file("registry.ini"), "frostwick"};
    // Starts an hour after the clock's zero; the tests only ever move it forward.
    Clock::time_point now_ = Clock::time_point{} + std::chrono::hours(1);
    SitePassword password_{store_, [this] { return now_; }};
};

TEST_F(SitePasswordTest, StoredAsASaltedHashAndCheckedWithoutCase) {
    ASSERT_TRUE(password_.set("Fridge Lock"));
    const std::string first = storedValue();
    // The stored text is in the encoded Argon2id form, which carries its own salt.
    EXPECT_TRUE(first.starts_with("$argon2id$")) << first;
    const std::string file = fw::test::readFileText(tmp_.file("registry.ini"));
    // Neither the typed spelling nor an upper-cased one appears anywhere in the file.
    EXPECT_EQ(file.find("FRIDGE"), std::string::npos);
    EXPECT_EQ(file.find("Fridge"), std::string::npos);

    // Another object on the same file (the next run) checks it; case does not count.
    SitePassword nextRun(store_);
    EXPECT_TRUE(nextRun.isSet());
    for (const char* typed : {"Fridge Lock", "FRIDGE LOCK", "fridge lock"})
        EXPECT_EQ(nextRun.check(typed), Check::Match) << typed;
    // No trimming and no loose matching: a trailing space, a missing space or a prefix is wrong,
    // and once a password is set the empty text is wrong too.
    for (const char* typed : {"Fridge", "FridgeLock", "Fridge Lock ", ""})
        EXPECT_EQ(nextRun.check(typed), Check::Wrong) << typed;
    // Letters beyond ASCII too.
    ASSERT_TRUE(password_.set("chambre froide é"));
    // Set through password_ after nextRun was built, yet nextRun matches: the stored value is read
    // at check time, not kept from construction; case folding also covers the accented letter.
    EXPECT_EQ(nextRun.check("CHAMBRE FROIDE É"), Check::Match);

    // Salted: the same password stored again is another hash.
    ASSERT_TRUE(password_.set("Fridge Lock"));
    EXPECT_NE(storedValue(), first);
    // password_ matches its own fresh hash in another mix of cases.
    EXPECT_EQ(password_.check("fridge LOCK"), Check::Match);
}

TEST_F(SitePasswordTest, NoPasswordUntilSetAndAnEmptyOneRemovesIt) {
    EXPECT_FALSE(password_.isSet());
    EXPECT_EQ(password_.check(""), Check::Match); // first use: blank current password
    EXPECT_EQ(password_.check("anything"), Check::Wrong);
    ASSERT_TRUE(password_.set("abc"));
    // Once a password is set, the blank current password no longer matches.
    EXPECT_EQ(password_.check(""), Check::Wrong);
    // An empty password removes it: nothing is stored and the blank check matches again.
    ASSERT_TRUE(password_.set(""));
    EXPECT_FALSE(password_.isSet());
    EXPECT_EQ(storedValue(), "");
    EXPECT_EQ(password_.check(""), Check::Match);
}

// An older version kept the password upper-cased in the clear: it still unlocks, once, and is
// replaced by its hash, whether a check or start-up finds it first.
TEST_F(SitePasswordTest, PasswordInTheClearIsAcceptedOnceAndReplacedByItsHash) {
    storeInTheClear("VACCINES");
    // A lower-case try matches the upper-cased clear value, and that check itself rewrites the
    // stored value as a hash.
    EXPECT_EQ(password_.check("vaccines"), Check::Match);
    EXPECT_TRUE(isPasswordHash(storedValue())) << storedValue();
    EXPECT_EQ(password_.check("Vaccines"), Check::Match);
    // A prefix of the clear value does not match.
    EXPECT_EQ(password_.check("VACCINE"), Check::Wrong);

    storeInTheClear("Freezer");
    // Start-up's path does the same rewrite without a check; called again when only a hash is
    // stored it still reports true.
    EXPECT_TRUE(password_.upgradeStored());
    EXPECT_TRUE(isPasswordHash(storedValue()));
    EXPECT_EQ(password_.check("FREEZER"), Check::Match);
    EXPECT_TRUE(password_.upgradeStored()); // nothing left to do
}

TEST_F(SitePasswordTest, FiveWrongPasswordsInARowMakeTheNextTryWait) {
    ASSERT_TRUE(password_.set("right"));
    // Wrong ones below the limit, then the right one: no wait, and the count starts again.
    for (int i = 0; i < SitePassword::kFreeTries - 1; ++i)
        EXPECT_EQ(password_.check("wrong"), Check::Wrong);
    EXPECT_EQ(password_.check("right"), Check::Match);
    for (int i = 0; i < SitePassword::kFreeTries; ++i)
        EXPECT_EQ(password_.check("wrong"), Check::Wrong) << i;
    // The wait is five seconds counted from the last wrong try; four seconds on, one is left.
    EXPECT_EQ(password_.secondsToWait(), 5);

    // Even the right password is not checked during the wait.
    now_ += std::chrono::seconds(4);
    // During the wait the try is refused before it is compared, so even the right password gets
    // Wait.
    EXPECT_EQ(password_.check("right"), Check::Wait);
    EXPECT_EQ(password_.secondsToWait(), 1);
    // Once it is over, another wrong one waits again; the right one is accepted after it.
    now_ += std::chrono::seconds(1);
    // The wait running out does not reset the count: one more wrong try starts a fresh wait
    // straight away.
    EXPECT_EQ(password_.check("wrong"), Check::Wrong);
    EXPECT_EQ(password_.check("right"), Check::Wait);
    now_ += SitePassword::kWait;
    EXPECT_EQ(password_.secondsToWait(), 0);
    // Once the full wait is over the right password matches, and that match resets the count, so
    // the single wrong try after it brings no wait.
    EXPECT_EQ(password_.check("right"), Check::Match);
    EXPECT_EQ(password_.check("wrong"), Check::Wrong);
    EXPECT_EQ(password_.check("right"), Check::Match);
}

class SecurityWindowsTest : public SitePasswordTest {
protected:
    void SetUp() override {
        SitePasswordTest::SetUp();
        // The audit trail and the user's settings in this test's own folder.
        setenv("XDG_DATA_HOME", tmp_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", tmp_.file("config").c_str(), 1);
    }
    void TearDown() override {
        // Removed after each test so no later test reads this test's folders.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    SecurityEnvironment environment() {
        SecurityEnvironment env;
        env.password = &password_;
        // Every message these windows show is expected to be critical; its text is kept for the
        // test to compare.
        env.message = [this](QMessageBox::Icon icon, const QString& text) {
            EXPECT_EQ(icon, QMessageBox::Critical);
            messages_.push_back(text);
        };
        env.unlocked = [this] { ++unlocked_; };
        return env;
    }
    // The dialogs read their fields when a handler runs, so setting the text directly stands in
    // for typing.
    static void type(QDialog& w, const char* field, const QString& text) {
        w.findChild<QLineEdit*>(field)->setText(text);
    }

    std::vector<QString> messages_;
    int unlocked_ = 0;
};

TEST_F(SecurityWindowsTest, LoginUnlocksWithTheRightPasswordOnly) {
    ASSERT_TRUE(password_.set("Cold Room"));
    LoginDialog login(nullptr, environment());
    EXPECT_EQ(login.windowTitle(), "Enable security");
    EXPECT_EQ(login.findChild<QLineEdit*>("OldPassword")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(login.findChild<QPushButton*>("BtnEnable")->isDefault());
    login.show();

    // A wrong try shows the message, clears the field and leaves the window open with nothing
    // unlocked.
    type(login, "OldPassword", "cold");
    login.unlockWithPassword();
    EXPECT_EQ(messages_, std::vector<QString>{"Password incorrect."});
    EXPECT_EQ(unlocked_, 0);
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(login.findChild<QLineEdit*>("OldPassword")->text().isEmpty());

    // Matched without case, so the window closes as accepted and unlocked runs once.
    type(login, "OldPassword", "COLD ROOM");
    login.unlockWithPassword();
    EXPECT_EQ(unlocked_, 1);
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Accepted);

    // After five wrong ones the window says how long to wait.
    messages_.clear();
    // One try more than the free ones: every try shows one message, six in all, the last of them
    // the wait instead of the plain refusal.
    for (int i = 0; i < SitePassword::kFreeTries + 1; ++i) {
        type(login, "OldPassword", "nope");
        login.unlockWithPassword();
    }
    ASSERT_EQ(messages_.size(), 6u);
    EXPECT_EQ(messages_.back(), "Too many wrong passwords. Try again in 5 seconds.");
    EXPECT_EQ(unlocked_, 1);
}

// Each step fills all three fields on the same window and presses change; an empty message means
// accepted, which runs unlocked once and hides the window. The confirmation is compared first and
// without case ("Lock1" against "LOCK1" passes), then the current password; a blank current
// password is taken only while none is set, and both new fields blank remove the password. After
// every step the inForce text must match; an empty one matches only while no password is set.
TEST_F(SecurityWindowsTest, ChangePasswordChecksConfirmationThenCurrentPassword) {
    ChangePasswordDialog change(nullptr, environment());
    EXPECT_EQ(change.windowTitle(), "Enable security");
    struct Step {
        const char* current;
        const char* fresh;
        const char* confirmation;
        const char* message; // empty: accepted
        const char* inForce; // the password that matches afterwards
    };
    const Step steps[] = {
        // Confirmation first: a wrong current password is not even looked at.
        {"x", "Lock1", "Lock2", "The confirmation password is not the same as the new password.",
         ""},
        {"x", "Lock1", "LOCK1", "Current password was not entered.", ""},
        {"", "Lock1", "lock1", "", "LOCK1"}, // first use: current left blank
        {"", "Lock2", "Lock2", "Current password was not entered.", "lock1"},
        {"lock1", "Lock2", "Lock2", "", "lock2"},
        {"LOCK2", "", "", "", ""}, // both blank: no password any more
    };
    for (const Step& s : steps) {
        messages_.clear();
        const int unlockedBefore = unlocked_;
        // Shown again each step, as an accepted step hides it.
        change.show();
        type(change, "OldPassword", s.current);
        type(change, "NewPassword", s.fresh);
        type(change, "NewPassword2", s.confirmation);
        change.changePassword();
        // An empty message string marks an accepted step.
        const bool accepted = *s.message == 0;
        EXPECT_EQ(messages_, accepted ? std::vector<QString>{} : std::vector<QString>{s.message})
            << s.current << " " << s.fresh;
        EXPECT_EQ(unlocked_, unlockedBefore + (accepted ? 1 : 0));
        EXPECT_EQ(change.isVisible(), !accepted);
        EXPECT_EQ(password_.check(s.inForce), Check::Match) << s.inForce;
    }
    // The last step left no password stored.
    EXPECT_EQ(storedValue(), "");
    // Each accepted change is in the audit trail, without the password.
    std::vector<std::string> trail;
    // The store in use lies under this test's XDG_DATA_HOME, so only this test's entries are read;
    // the three accepted steps give three entries, the last a removal.
    for (const auto& e : fw::AuditTrailStore::inUse().entries(nullptr))
        if (e.action == "site password changed") trail.push_back(e.details);
    EXPECT_EQ(trail,
              (std::vector<std::string>{R"({"password":"changed"})", R"({"password":"changed"})",
                                        R"({"password":"removed"})"}));
}

TEST_F(SecurityWindowsTest, CancelChangesNothing) {
    ASSERT_TRUE(password_.set("keep"));
    ChangePasswordDialog change(nullptr, environment());
    change.show();
    type(change, "OldPassword", "keep");
    type(change, "NewPassword", "other");
    type(change, "NewPassword2", "other");
    // Cancel hides the window and clears its fields, so nothing typed is kept for the next time it
    // opens.
    change.findChild<QPushButton*>("BtnCancel")->click();
    EXPECT_FALSE(change.isVisible());
    EXPECT_TRUE(change.findChild<QLineEdit*>("NewPassword")->text().isEmpty());
    LoginDialog login(nullptr, environment());
    login.show();
    type(login, "OldPassword", "keep");
    login.findChild<QPushButton*>("BtnCancel")->click();
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(unlocked_, 0);
    EXPECT_TRUE(messages_.empty());
    // The password is still the one set at the start, and neither window showed a message or
    // unlocked anything.
    EXPECT_EQ(password_.check("KEEP"), Check::Match);
}

// "Enable" in the options asks for the password when the settings file marks the site as locked
// down, and offers to set one otherwise; a right password unlocks the lock-down options.
TEST_F(SecurityWindowsTest, OptionsEnableOpensTheRightWindowAndUnlocks) {
    ASSERT_TRUE(password_.set("site"));
    // Declared before the callbacks that capture them by reference, so showLogin can hand the
    // login window a call back into options once both exist.
    std::unique_ptr<OptionsDialog> options;
    std::unique_ptr<LoginDialog> login;
    std::vector<std::string> shown;
    OptionsEnvironment env;
    env.showLogin = [&] {
        shown.push_back("login");
        SecurityEnvironment security = environment();
        // A right password in this login window enables the options' security controls.
        security.unlocked = [&] { options->enableSecurity(); };
        login = std::make_unique<LoginDialog>(nullptr, security);
        login->show();
    };
    env.showChangePassword = [&] { shown.push_back("change"); };
    options = std::make_unique<OptionsDialog>(nullptr, env);
    fw::IniFile ini;
    // The dialog keeps this file and reads LockDown when Enable is pressed; with no LockDown key
    // it offers to set a password.
    options->updateOptions(&ini);
    options->changeSecurity();
    EXPECT_EQ(shown, std::vector<std::string>{"change"});

    // Changed after updateOptions, yet the next press sees it.
    ini.setValue("Global", "LockDown", "1");
    options->changeSecurity();
    ASSERT_EQ(shown.back(), "login");
    const char* locked[] = {"HideFastStart", "DisableSettingChanges", "DisableStart"};
    for (const char* name : locked)
        EXPECT_FALSE(options->findChild<QWidget*>(name)->isEnabled()) << name;
    // A wrong password leaves the controls disabled and the change-password button hidden.
    type(*login, "OldPassword", "wrong");
    login->unlockWithPassword();
    EXPECT_FALSE(options->findChild<QWidget*>("DisableStart")->isEnabled());
    EXPECT_TRUE(options->changePasswordBtn->isHidden());
    // Matched without case, so unlocked runs enableSecurity.
    type(*login, "OldPassword", "SITE");
    login->unlockWithPassword();
    for (const char* name : locked)
        EXPECT_TRUE(options->findChild<QWidget*>(name)->isEnabled()) << name;
    EXPECT_FALSE(options->changePasswordBtn->isHidden());
    // The change-password button now opens the change window through its callback.
    options->changePasswordBtn->click();
    EXPECT_EQ(shown.back(), "change");
}

TEST_F(SecurityWindowsTest, Screenshots) {
    ChangePasswordDialog change(nullptr, environment());
    LoginDialog login(nullptr, environment());
    type(change, "NewPassword", "fridge");
    const std::pair<QDialog*, const char*> shots[] = {{&change, "change_password.png"},
                                                      {&login, "login.png"}};
    for (const auto& [window, name] : shots) {
        // Each window is shown and its events processed before the grab, so the picture holds its
        // drawn state.
        window->show();
        QApplication::processEvents();
        EXPECT_TRUE(window->grab().save(fw::test::screenshotFolder() + "/" + name));
    }
    // Each of the six letters is masked with #.
    EXPECT_EQ(change.findChild<QLineEdit*>("NewPassword")->displayText(), "######");
}

} // namespace
