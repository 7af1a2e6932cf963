// The settings window's page; its own module, fetched when the window first shows it.
import "./settings_page.css";

export default function SettingsPage() {
  return <p class="empty-state settings-page">Settings are not available yet.</p>;
}
