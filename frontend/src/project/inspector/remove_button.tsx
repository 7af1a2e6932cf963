// The small cross that removes a row; it shows while its row (class `removable-row`) is hovered or focused.
import "./remove_button.css";

export function RemoveButton(props: { label: string; onClick: () => unknown }) {
  return (
    <button
      type="button"
      class="remove-button"
      title={props.label}
      aria-label={props.label}
      onClick={(event) => {
        event.stopPropagation();
        props.onClick();
      }}
    >
      <svg width="12" height="12" viewBox="0 0 12 12" aria-hidden="true">
        <path d="M2.5 2.5 9.5 9.5 M9.5 2.5 2.5 9.5" fill="none" stroke="currentColor" stroke-width="1.5" />
      </svg>
    </button>
  );
}
