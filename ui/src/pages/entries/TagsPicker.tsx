// The tags of an entry: chosen tags as chips, a box that finds tags by name (ignoring accents and
// case) and creates the typed one when no tag has that name.
import { useEffect, useState } from 'preact/hooks';
import { Plus, X } from 'lucide-preact';
import { Input, Label } from '../../components/Field';
import { ErrorLine } from '../../components/ErrorLine';
import { errorText } from '../../lib/text';
import { createTag, loadTags, tags } from '../../stores/tags';

/** A tag name as compared: without accents, lower case, trimmed. */
export function tagKey(name: string): string {
  return name.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('pt-BR').trim();
}

interface TagsPickerProps {
  idPrefix: string;
  chosen: string[];
  onChange: (ids: string[]) => void;
}

export function TagsPicker({ idPrefix, chosen, onChange }: TagsPickerProps) {
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (tags.value === null) loadTags().catch((err) => setError(errorText(err)));
  }, []);

  const all = tags.value ?? [];
  const key = tagKey(text);
  const exact = key === '' ? undefined : all.find((t) => tagKey(t.name) === key);
  const matches = key === '' ? [] : all.filter((t) => !chosen.includes(t.id) && tagKey(t.name).includes(key)).slice(0, 6);
  const add = (id: string) => {
    if (!chosen.includes(id)) onChange([...chosen, id]);
    setText('');
  };
  const addTyped = async () => {
    if (key === '') return;
    if (exact) {
      add(exact.id);
      return;
    }
    setError(null);
    try {
      const list = await createTag(text.trim());
      const made = list.find((t) => tagKey(t.name) === key);
      if (made) add(made.id);
    } catch (err) {
      setError(errorText(err));
    }
  };

  return (
    <div class="vm-field vm-tags-picker">
      <Label for={`${idPrefix}-tag`} optional>
        Tags
      </Label>
      <div class="vm-tags-box">
        {chosen.map((id) => {
          const name = all.find((t) => t.id === id)?.name ?? '';
          return (
            <span key={id} class="vm-tag-chip">
              {name}
              <button type="button" aria-label={`Tirar a tag ${name}`} title={`Tirar a tag ${name}`} onClick={() => onChange(chosen.filter((c) => c !== id))}>
                <X size={12} aria-hidden="true" />
              </button>
            </span>
          );
        })}
        <Input
          id={`${idPrefix}-tag`}
          aria-label="Adicionar tag"
          class="vm-tags-input"
          maxLength={60}
          value={text}
          placeholder={chosen.length === 0 ? 'Digite e tecle Enter' : undefined}
          onInput={(e) => setText((e.currentTarget as HTMLInputElement).value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              addTyped();
            } else if (e.key === 'Backspace' && text === '' && chosen.length > 0) {
              onChange(chosen.slice(0, -1));
            }
          }}
        />
      </div>
      {(matches.length > 0 || (key !== '' && !exact)) && (
        <div class="vm-tags-options">
          {matches.map((t) => (
            <button key={t.id} type="button" class="vm-tag-option" onClick={() => add(t.id)}>
              {t.name}
            </button>
          ))}
          {!exact && (
            <button type="button" class="vm-tag-option vm-tag-create" onClick={addTyped}>
              <Plus size={12} aria-hidden="true" />
              Criar "{text.trim()}"
            </button>
          )}
        </div>
      )}
      <ErrorLine text={error} />
    </div>
  );
}
