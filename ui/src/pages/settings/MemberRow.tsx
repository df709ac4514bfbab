// One member of the family, renamed and removed in place.
import { useState } from 'preact/hooks';
import { Pencil, Trash2 } from 'lucide-preact';
import type { FamilyMember } from '../../api/types';
import { Button } from '../../components/Button';
import { ErrorLine } from '../../components/ErrorLine';
import { Input } from '../../components/Field';
import { ownerOnly } from '../../components/markers';
import { useAction } from '../../lib/action';
import { initials } from '../../lib/text';
import { removeMember, renameMember } from '../../stores/family';
import { OpenedForm } from '../../components/Opened';

type Mode = 'viewing' | 'renaming' | 'removing';

export function MemberRow({ member }: { member: FamilyMember }) {
  const [mode, setMode] = useState<Mode>('viewing');
  const [name, setName] = useState(member.name);
  const action = useAction();
  const owner = member.role === 'owner';

  const cancel = () => {
    setName(member.name);
    action.clear();
    setMode('viewing');
  };
  const save = async () => {
    if (await action.run(() => renameMember(member.userId, name))) setMode('viewing');
  };

  return (
    <li>
      <div class="vm-settings-person">
        <span class="vm-badge" aria-hidden="true">
          {initials(member.name)}
        </span>
        {mode === 'renaming' ? (
          <OpenedForm
            class="vm-settings-person"
            style={{ flex: '1 1 16rem' }}
            onSubmit={(event) => {
              event.preventDefault();
              void save();
            }}
          >
            <Input
              aria-label={`Novo nome para ${member.name}`}
              maxLength={60}
              value={name}
              autoFocus
              onInput={(event) => setName(event.currentTarget.value)}
              onKeyDown={(event) => {
                if (event.key === 'Escape') cancel();
              }}
            />
            <Button type="submit" size="sm" disabled={action.busy}>
              Salvar
            </Button>
            <Button variant="ghost" size="sm" onClick={cancel}>
              Cancelar
            </Button>
          </OpenedForm>
        ) : (
          <span class="vm-settings-person-name">
            <span>{member.name}</span>
            {owner && <span class="vm-settings-person-note">Criou a família</span>}
          </span>
        )}
        {mode === 'viewing' && (
          <span class="vm-settings-inline" {...ownerOnly}>
            <Button
              variant="ghost"
              size="icon"
              aria-label={`Renomear ${member.name}`}
              title={`Renomear ${member.name}`}
              onClick={() => {
                setName(member.name);
                setMode('renaming');
              }}
            >
              <Pencil size={16} aria-hidden="true" />
            </Button>
            {!owner && (
              <Button
                variant="ghost"
                size="icon"
                aria-label={`Remover ${member.name}`}
                title={`Remover ${member.name}`}
                onClick={() => setMode('removing')}
              >
                <Trash2 size={16} aria-hidden="true" />
              </Button>
            )}
          </span>
        )}
        {mode === 'removing' && (
          <span class="vm-settings-inline">
            <span>Remover {member.name}?</span>
            <Button
              size="sm"
              class="vm-btn-danger"
              disabled={action.busy}
              onClick={() => void action.run(() => removeMember(member.userId))}
            >
              Remover
            </Button>
            <Button variant="ghost" size="sm" onClick={cancel}>
              Cancelar
            </Button>
          </span>
        )}
      </div>
      <ErrorLine text={action.error} />
    </li>
  );
}
