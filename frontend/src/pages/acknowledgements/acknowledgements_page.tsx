// The acknowledgements window's page; its own module, fetched when the window first shows it.
import "./acknowledgements_page.css";

export default function AcknowledgementsPage() {
  return <p class="empty-state acknowledgements-page">Acknowledgements are not available yet.</p>;
}
