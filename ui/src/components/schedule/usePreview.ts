// The preview of a schedule while the user types: asked 250 ms after the last change of a
// complete schedule; an answer that arrives after a newer change is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';
import { type SchedulePreview, type ScheduleInput, recurringCommands } from '../../api/recurring';
import { errorText } from '../../lib/text';

export const PREVIEW_DELAY_MS = 250;

export interface PreviewState {
  preview: SchedulePreview | null;
  error: string | null;
}

/**
 * The preview of `input` (null while the schedule is incomplete, which clears it). With
 * `dropOnChange`, a change clears the shown preview at once instead of keeping it until the next
 * answer. With `ruleId`, the rule being edited, the past count is what saving will create.
 */
export function usePreview(
  input: ScheduleInput | null,
  { dropOnChange = false, ruleId }: { dropOnChange?: boolean; ruleId?: string } = {},
): PreviewState {
  const key = input ? JSON.stringify([input, ruleId ?? null]) : '';
  const [state, setState] = useState<PreviewState>({ preview: null, error: null });
  const asked = useRef(0);
  useEffect(() => {
    const mine = ++asked.current;
    if (!input) {
      setState({ preview: null, error: null });
      return;
    }
    if (dropOnChange) setState({ preview: null, error: null });
    const timer = setTimeout(() => {
      recurringCommands.preview(input, ruleId).then(
        (preview) => {
          if (asked.current === mine) setState({ preview, error: null });
        },
        (err) => {
          if (asked.current === mine) setState({ preview: null, error: errorText(err) });
        },
      );
    }, PREVIEW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [key]);
  return state;
}
